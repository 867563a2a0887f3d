import { describe, expect, it } from "vitest";
import {
  applySetupChange,
  canGoBackToGuide,
  initialSetupState,
  isDeviceGuide,
  isFirstTime,
  visibleTabs,
  type SetupState,
} from "./setupState";
import { cloudStatus as status } from "./setupTesting";
import { optionsHeading, tabSubtitle } from "./setupTexts";

const fresh = status();
const elsewhere = status({ dbInitialized: true });
const inCloud = status({ dbInitialized: true, hasCloudDatabase: true });

function state(overrides: Partial<SetupState>): SetupState {
  return { ...initialSetupState(false), statusFinished: true, ...overrides };
}

describe("the first state", () => {
  it.each([
    [true, "open", false],
    [false, "create", true],
  ] as const)("with a saved location %s: tab %s, help open %s", (saved, tab, helpOpen) => {
    expect(initialSetupState(saved)).toEqual({
      hasSavedLocation: saved,
      tab,
      status: null,
      statusFinished: false,
      cloudFound: false,
      allOptionsShown: false,
      helpOpen,
      pendingDeviceAction: null,
      freshStartWarning: false,
    });
  });
});

describe("device guide and first time", () => {
  it.each([
    ["status absent (unreachable server)", {}, true, false],
    ["the ledger lives elsewhere", { status: elsewhere }, true, false],
    ["never had a ledger", { status: fresh }, false, true],
    ["a saved location, status absent", { hasSavedLocation: true }, false, false],
    ["a saved location, never had a ledger", { hasSavedLocation: true, status: fresh }, false, false],
    ["a cloud ledger found", { status: inCloud, cloudFound: true }, false, false],
    ["a cloud ledger found, status absent", { cloudFound: true }, false, false],
    ["all options shown, elsewhere", { status: elsewhere, allOptionsShown: true }, false, false],
    ["all options shown, never had a ledger", { status: fresh, allOptionsShown: true }, false, false],
    ["all options shown, status absent", { allOptionsShown: true }, false, false],
  ] as const)("%s", (_label, overrides, guide, firstTime) => {
    const s = state(overrides);
    expect(isDeviceGuide(s)).toBe(guide);
    expect(isFirstTime(s)).toBe(firstTime);
    // Never both: the guide and the first-time options are different views.
    expect(isDeviceGuide(s) && isFirstTime(s)).toBe(false);
  });
});

describe("tabs and the way back", () => {
  it.each([
    ["first time", { status: fresh }, ["create", "cloud"], false],
    ["all options, elsewhere", { status: elsewhere, allOptionsShown: true }, ["open", "create", "cloud", "import"], true],
    ["all options, status absent", { allOptionsShown: true }, ["open", "create", "cloud", "import"], true],
    ["all options after first time", { status: fresh, allOptionsShown: true }, ["open", "create", "cloud", "import"], false],
    ["saved location", { hasSavedLocation: true, allOptionsShown: false }, ["open", "create", "cloud", "import"], false],
    ["saved location, all options", { hasSavedLocation: true, allOptionsShown: true }, ["open", "create", "cloud", "import"], false],
    // The guide would not come back with a cloud ledger found: no dead link.
    ["cloud ledger found, all options", { status: inCloud, cloudFound: true, allOptionsShown: true }, ["open", "create", "cloud", "import"], false],
  ] as const)("%s", (_label, overrides, tabs, back) => {
    const s = state(overrides);
    expect(visibleTabs(s)).toEqual(tabs);
    expect(canGoBackToGuide(s)).toBe(back);
  });
});

describe("changes", () => {
  const start = state({ status: elsewhere, freshStartWarning: true });

  it.each([
    ["status answered", initialSetupState(false), { kind: "statusAnswered", status: fresh }, { status: fresh, statusFinished: true }],
    ["status failed", initialSetupState(false), { kind: "statusAnswered", status: null }, { status: null, statusFinished: true }],
    ["cloud ledger found", start, { kind: "cloudLedgerFound" }, { cloudFound: true, tab: "cloud" }],
    ["all options on a tab", start, { kind: "showAllOptions", tab: "open" }, { allOptionsShown: true, tab: "open", freshStartWarning: false }],
    ["all options, tab kept", start, { kind: "showAllOptions" }, { allOptionsShown: true, tab: "create", freshStartWarning: false }],
    ["back to the guide", state({ allOptionsShown: true }), { kind: "backToGuide" }, { allOptionsShown: false }],
    ["select a tab", start, { kind: "selectTab", tab: "import" }, { tab: "import" }],
    ["toggle help", start, { kind: "toggleHelp" }, { helpOpen: false }],
    ["ask for a device code", start, { kind: "requestDeviceAction", action: "import" }, { pendingDeviceAction: "import" }],
    ["device action done", state({ pendingDeviceAction: "create" }), { kind: "deviceActionDone" }, { pendingDeviceAction: null }],
    ["hide the warning", start, { kind: "showFreshStartWarning", shown: false }, { freshStartWarning: false }],
  ] as const)("%s", (_label, before, change, expected) => {
    expect(applySetupChange(before, change)).toEqual({ ...before, ...expected });
  });

  it("leaves the state it was given alone", () => {
    const before = initialSetupState(false);
    const copy = { ...before };
    applySetupChange(before, { kind: "showAllOptions", tab: "cloud" });
    expect(before).toEqual(copy);
  });
});

describe("options texts", () => {
  it.each([
    ["cloud", false, "Multi-device sync with zero-knowledge encryption."],
    ["cloud", true, "Multi-device sync with zero-knowledge encryption."],
    ["open", false, "Reconnect the database file you already have."],
    ["import", false, "Bring your Quavel cloud data into a new local file."],
    ["create", true, "Choose where your encrypted finances live. You can change this later in Settings."],
    ["create", false, "Set up a new encrypted database on this device."],
  ] as const)("%s tab, first time %s", (tab, firstTime, text) => {
    expect(tabSubtitle(tab, firstTime)).toBe(text);
  });

  it.each([
    [true, "Set up your database"],
    [false, "Your data, your control"],
  ])("heading, first time %s", (firstTime, text) => {
    expect(optionsHeading(firstTime)).toBe(text);
  });
});
