// The two legal texts in one dialog with a tab each.
import type { VNode } from "preact";
import { useRef } from "preact/hooks";
import { Dialog } from "../common/Dialog";
import { CloseIcon } from "../common/icons";
import { LEGAL_DOCUMENTS, LEGAL_LAST_UPDATED, type LegalTab } from "./legalTexts";

const TABS: LegalTab[] = ["terms", "privacy"];

export interface LegalDialogProps {
  tab: LegalTab;
  onTab: (tab: LegalTab) => void;
  onClose: () => void;
}

export function LegalDialog({ tab, onTab, onClose }: LegalDialogProps): VNode {
  const doc = LEGAL_DOCUMENTS[tab];
  const tabButtons = useRef<Record<LegalTab, HTMLButtonElement | null>>({ terms: null, privacy: null });

  // Arrow keys move between the tabs, as in any tab list.
  const onTabKey = (event: KeyboardEvent) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    event.preventDefault();
    const next = TABS[(TABS.indexOf(tab) + (event.key === "ArrowRight" ? 1 : TABS.length - 1)) % TABS.length];
    onTab(next);
    tabButtons.current[next]?.focus();
  };

  return (
    <Dialog labelledBy="legal-title" onClose={onClose} class="legal-panel">
      <button type="button" class="dialog-close" aria-label="Close" onClick={onClose}>
        <CloseIcon />
      </button>
      <div class="legal-tabs" role="tablist" aria-label="Legal documents" onKeyDown={onTabKey}>
        {TABS.map((key) => (
          <button
            key={key}
            ref={(el) => {
              tabButtons.current[key] = el;
            }}
            type="button"
            role="tab"
            id={`legal-tab-${key}`}
            class="legal-tab"
            aria-selected={key === tab}
            aria-controls="legal-body"
            tabIndex={key === tab ? 0 : -1}
            onClick={() => onTab(key)}
          >
            {LEGAL_DOCUMENTS[key].tab}
          </button>
        ))}
      </div>
      <div class="legal-body" id="legal-body" role="tabpanel" aria-labelledby={`legal-tab-${tab}`} tabIndex={0}>
        <h2 id="legal-title">{doc.title}</h2>
        <p class="legal-updated">Last updated: {LEGAL_LAST_UPDATED}</p>
        {doc.sections.map((section) => (
          <section key={section.heading}>
            <h3>{section.heading}</h3>
            <p>{section.body}</p>
          </section>
        ))}
      </div>
      <div class="legal-footer">
        <button type="button" class="btn btn-primary btn-block" data-autofocus onClick={onClose}>
          I Understand &amp; Close
        </button>
      </div>
    </Dialog>
  );
}
