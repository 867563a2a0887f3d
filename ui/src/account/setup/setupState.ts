// What the setup screen remembers between redraws, the changes its controls
// make, and the two conditions that decide between the device guide and the
// options view. Pure functions: the screen component only carries them out.
import type { CloudStatus } from "../../bridge";

export type SetupTab = "open" | "create" | "cloud" | "import";

export type DeviceAction = "import" | "create";

export interface SetupState {
  hasSavedLocation: boolean;
  tab: SetupTab;
  // Absent until the status answered, and when asking it failed.
  status: CloudStatus | null;
  statusFinished: boolean;
  cloudFound: boolean;
  allOptionsShown: boolean;
  helpOpen: boolean;
  pendingDeviceAction: DeviceAction | null;
  freshStartWarning: boolean;
}

export function initialSetupState(hasSavedLocation: boolean): SetupState {
  return {
    hasSavedLocation,
    tab: hasSavedLocation ? "open" : "create",
    status: null,
    statusFinished: false,
    cloudFound: false,
    allOptionsShown: false,
    helpOpen: !hasSavedLocation,
    pendingDeviceAction: null,
    freshStartWarning: false,
  };
}

// No ledger place on this device, and the account has (or may have) a ledger
// elsewhere: the guide explains how to bring it here.
export function isDeviceGuide(state: SetupState): boolean {
  return (
    !state.hasSavedLocation &&
    !state.cloudFound &&
    (state.status === null || state.status.dbInitialized) &&
    !state.allOptionsShown
  );
}

// The account never had a ledger anywhere: only the ways to start one.
export function isFirstTime(state: SetupState): boolean {
  return (
    !state.hasSavedLocation &&
    !state.cloudFound &&
    state.status !== null &&
    !state.status.dbInitialized &&
    !state.allOptionsShown
  );
}

// "← Back to device guide" is offered only where pressing it brings the
// guide back; once a cloud ledger was found the guide stays away.
export function canGoBackToGuide(state: SetupState): boolean {
  return state.allOptionsShown && isDeviceGuide({ ...state, allOptionsShown: false });
}

const ALL_TABS: readonly SetupTab[] = ["open", "create", "cloud", "import"];
const FIRST_TIME_TABS: readonly SetupTab[] = ["create", "cloud"];

export function visibleTabs(state: SetupState): readonly SetupTab[] {
  return isFirstTime(state) ? FIRST_TIME_TABS : ALL_TABS;
}

export type SetupChange =
  | { kind: "statusAnswered"; status: CloudStatus | null }
  | { kind: "cloudLedgerFound" }
  | { kind: "showAllOptions"; tab?: SetupTab }
  | { kind: "backToGuide" }
  | { kind: "selectTab"; tab: SetupTab }
  | { kind: "toggleHelp" }
  | { kind: "requestDeviceAction"; action: DeviceAction }
  | { kind: "deviceActionDone" }
  | { kind: "showFreshStartWarning"; shown: boolean };

export function applySetupChange(state: SetupState, change: SetupChange): SetupState {
  switch (change.kind) {
    case "statusAnswered":
      return { ...state, status: change.status, statusFinished: true };
    case "cloudLedgerFound":
      return { ...state, cloudFound: true, tab: "cloud" };
    case "showAllOptions":
      return { ...state, allOptionsShown: true, tab: change.tab ?? state.tab, freshStartWarning: false };
    case "backToGuide":
      return { ...state, allOptionsShown: false };
    case "selectTab":
      return { ...state, tab: change.tab };
    case "toggleHelp":
      return { ...state, helpOpen: !state.helpOpen };
    case "requestDeviceAction":
      return { ...state, pendingDeviceAction: change.action };
    case "deviceActionDone":
      return { ...state, pendingDeviceAction: null };
    case "showFreshStartWarning":
      return { ...state, freshStartWarning: change.shown };
  }
}
