// Every way to a ledger, one tab each: open a file, create one, the cloud
// copy, or the older cloud data. A first-time account sees only the ways to
// start one.
import type { VNode } from "preact";
import { CloudPanel } from "./CloudPanel";
import { CreatePanel } from "./CreatePanel";
import { ImportPanel } from "./ImportPanel";
import { OpenPanel } from "./OpenPanel";
import { optionsHeading, TAB_LABELS, tabSubtitle } from "./setupTexts";
import {
  canGoBackToGuide,
  isFirstTime,
  visibleTabs,
  type SetupChange,
  type SetupState,
  type SetupTab,
} from "./setupState";

export interface OptionsViewProps {
  state: SetupState;
  change(change: SetupChange): void;
  userName: string;
  userEmail: string;
  onEntered(): void;
}

interface HelpCard {
  tab: SetupTab;
  title: string;
  body: string;
}

const CREATE_HELP: HelpCard = {
  tab: "create",
  title: "New account, or first time on this device",
  body: "Create — starts a fresh encrypted file here. Nothing to import, nothing to find.",
};
const OPEN_HELP: HelpCard = {
  tab: "open",
  title: "You already have a quavel.sqlite file",
  body: "Open — reconnect a backup, a copy from another device, or a file in your Drive/OneDrive/Dropbox folder.",
};
const CLOUD_HELP: HelpCard = {
  tab: "cloud",
  title: "You want it on every device",
  body: "Cloud — keeps an end-to-end encrypted copy in sync across your phone, tablet and computer.",
};

function HelpList({ firstTime, select }: { firstTime: boolean; select(tab: SetupTab): void }): VNode {
  const cards = firstTime ? [CREATE_HELP, CLOUD_HELP] : [CREATE_HELP, OPEN_HELP, CLOUD_HELP];
  return (
    <div id="setup-help" class="help-list">
      {cards.map((card) => (
        <button key={card.tab} type="button" class="choice-card" onClick={() => select(card.tab)}>
          <span class="choice-title">{card.title}</span>
          <span class="choice-body">{card.body}</span>
        </button>
      ))}
      <p class="help-note">
        Each account has its own database. A file belonging to another account will not open here — create a new one
        instead.
      </p>
    </div>
  );
}

interface TabsProps {
  tabs: readonly SetupTab[];
  selected: SetupTab;
  select(tab: SetupTab): void;
}

function Tabs({ tabs, selected, select }: TabsProps): VNode {
  return (
    <div class="setup-tabs" role="tablist" aria-label="Setup options">
      {tabs.map((tab) => (
        <button
          key={tab}
          type="button"
          role="tab"
          id={`setup-tab-${tab}`}
          class="setup-tab"
          aria-selected={tab === selected}
          aria-controls="setup-tab-panel"
          onClick={() => select(tab)}
        >
          {TAB_LABELS[tab]}
        </button>
      ))}
    </div>
  );
}

function TabPanel({ state, change, userName, userEmail, onEntered }: OptionsViewProps): VNode {
  switch (state.tab) {
    case "open":
      return (
        <OpenPanel
          hasSavedLocation={state.hasSavedLocation}
          onOpened={onEntered}
          onCreateInstead={() => change({ kind: "selectTab", tab: "create" })}
        />
      );
    case "create":
      return <CreatePanel userName={userName} userEmail={userEmail} onCreated={onEntered} />;
    case "cloud":
      return <CloudPanel userName={userName} onEntered={onEntered} />;
    case "import":
      return <ImportPanel userName={userName} userEmail={userEmail} onEntered={onEntered} />;
  }
}

function CloudDrivesNote({ firstTime }: { firstTime: boolean }): VNode {
  return (
    <p class="drives-note">
      <span class="drives-title">Desktop cloud drives</span>
      To store your local file on <strong>Google Drive</strong>, <strong>OneDrive</strong>, or <strong>Dropbox</strong>,
      select{" "}
      {firstTime ? (
        <strong>Create</strong>
      ) : (
        <>
          <strong>Open</strong> or <strong>Create</strong>
        </>
      )}{" "}
      and choose your local sync folder.
    </p>
  );
}

export function OptionsView(props: OptionsViewProps): VNode {
  const { state, change } = props;
  const firstTime = isFirstTime(state);
  const select = (tab: SetupTab) => change({ kind: "selectTab", tab });
  return (
    <div class="setup-card card options">
      {canGoBackToGuide(state) && (
        <button type="button" class="link-button back-to-guide" onClick={() => change({ kind: "backToGuide" })}>
          ← Back to device guide
        </button>
      )}
      <header class="setup-heading">
        <h1>{optionsHeading(firstTime)}</h1>
        <p>{tabSubtitle(state.tab, firstTime)}</p>
      </header>

      <Tabs tabs={visibleTabs(state)} selected={state.tab} select={select} />

      <button
        type="button"
        class="link-button help-toggle"
        aria-expanded={state.helpOpen}
        aria-controls="setup-help"
        onClick={() => change({ kind: "toggleHelp" })}
      >
        Which one do I need?
      </button>
      {state.helpOpen && <HelpList firstTime={firstTime} select={select} />}

      <div id="setup-tab-panel" role="tabpanel" aria-labelledby={`setup-tab-${state.tab}`} class="setup-tab-panel">
        <TabPanel {...props} />
      </div>

      <CloudDrivesNote firstTime={firstTime} />

      {firstTime && (
        <p class="panel-aside open-instead">
          Already have a <strong>quavel.sqlite</strong> file?{" "}
          <button type="button" class="link-button" onClick={() => change({ kind: "showAllOptions", tab: "open" })}>
            Open it instead
          </button>
        </p>
      )}
    </div>
  );
}
