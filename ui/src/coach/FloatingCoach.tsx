// The coach over the home screen: a "Money Coach" pill in the lower right
// corner opens a panel with the same chat (without the full screen's header).
// The panel reads the coach only while it is open, over the home screen's own
// store view; Escape or the close button closes it.
import type { VNode } from "preact";
import { createPortal } from "preact/compat";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { CloseIcon } from "../common/icons";
import { CoachMark } from "./CoachMark";
import { CoachPlace } from "./CoachPlace";
import { useCoach } from "./useCoach";
import "./coach.css";

interface ViewProps {
  viewId: string | null;
  revision: number;
  openError: string | null;
}

function CoachPanel({ viewId, revision, openError, onClose }: ViewProps & { onClose(): void }): VNode {
  const coach = useCoach(viewId, revision);
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      // A dialog opened over the panel closes first.
      if (event.key === "Escape" && !event.defaultPrevented && !document.querySelector(".dialog-backdrop")) {
        event.preventDefault();
        onClose();
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [onClose]);

  useEffect(() => {
    panel.current?.focus();
  }, []);

  return (
    <div
      ref={panel}
      class="coach-panel"
      role="dialog"
      aria-labelledby="coach-panel-title"
      tabIndex={-1}
      data-testid="coach-panel"
    >
      <header class="coach-panel-header">
        <CoachMark />
        <div class="coach-header-text">
          <h2 id="coach-panel-title" class="coach-panel-title">
            Money Coach
          </h2>
          <p class="coach-subtitle">AI guidance from your financial summary</p>
        </div>
        <button type="button" class="coach-panel-close" aria-label="Close Money Coach" title="Close Money Coach" onClick={onClose}>
          <CloseIcon size={18} />
        </button>
      </header>
      <div class={`coach-panel-body${coach.state?.acknowledged ? " is-chatting" : ""}`}>
        <CoachPlace coach={coach} openError={openError} />
      </div>
    </div>
  );
}

export function FloatingCoach(props: ViewProps): VNode {
  const [open, setOpen] = useState(false);
  const launcher = useRef<HTMLButtonElement>(null);
  const opened = useRef(false);
  const close = useCallback(() => setOpen(false), []);

  // Closing gives the focus back to the launcher the panel was opened from.
  useEffect(() => {
    if (open) opened.current = true;
    else if (opened.current) launcher.current?.focus();
  }, [open]);

  // At the end of the document: the layout's pull-to-refresh shift would
  // otherwise pin it to the content instead of the window.
  return createPortal(
    open ? (
      <CoachPanel {...props} onClose={close} />
    ) : (
      <button ref={launcher} type="button" class="coach-launcher" onClick={() => setOpen(true)}>
        <CoachMark />
        <span>Money Coach</span>
      </button>
    ),
    document.body,
  );
}
