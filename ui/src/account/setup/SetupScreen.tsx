// "/setup": where a signed-in user without an open ledger finds or makes one.
// First the saved place and the account's cloud status are looked up; then
// either the device guide (the account's ledger lives elsewhere) or the
// options view is shown. Every flow runs in the core; the screen draws how
// it ended and goes to "/" once the ledger is open.
import type { VNode } from "preact";
import { useEffect, useState } from "preact/hooks";
import { useAuth } from "../../app/auth";
import { LoadingScreen } from "../../app/LoadingScreen";
import { useSetupHold } from "../../app/setupHold";
import { setup, storage, toBridgeError, type CloudStatus } from "../../bridge";
import { DeviceAuthorizationDialog } from "./DeviceAuthorizationDialog";
import { DeviceGuide, type GuideFlow } from "./DeviceGuide";
import { NoticeDialog } from "./NoticeDialog";
import { OPEN_FAILED_TEXT } from "./OpenPanel";
import { OptionsView } from "./OptionsView";
import { SetupFrame } from "./SetupFrame";
import { applySetupChange, initialSetupState, isDeviceGuide, type SetupChange, type SetupState } from "./setupState";
import { useEnterApp } from "./useEnterApp";
import { useHeldFlow } from "./useHeldFlow";

export const CHECKING_VAULT_MESSAGE = "Checking your vault status…";

async function hasSavedLocation(): Promise<boolean> {
  try {
    return (await storage.getLocation()).savedLocation != null;
  } catch (reason) {
    console.warn("[Setup] Could not read the saved storage place:", toBridgeError(reason).message);
    return false;
  }
}

// A failure leaves the status absent: the guide is then drawn without its
// cloud block.
async function askCloudStatus(): Promise<CloudStatus | null> {
  try {
    return await setup.cloudStatus();
  } catch (reason) {
    console.warn("[Setup] Cloud status unavailable:", toBridgeError(reason).message);
    return null;
  }
}

async function restoreCloudSilently(): Promise<boolean> {
  try {
    return (await setup.autoRestoreCloud()).restored;
  } catch (reason) {
    console.warn("[Setup] Cloud restore not possible:", toBridgeError(reason).message);
    return false;
  }
}

type CheckAgainResult = "unreachable" | "noCloudLedger" | "restored" | "notRestored";

export function SetupScreen(): VNode {
  const { state: session } = useAuth();
  const userName = String(session.user?.name ?? "");
  const userEmail = String(session.user?.email ?? "");
  const [screen, setScreen] = useState<SetupState | null>(null);
  const [firstShowDone, setFirstShowDone] = useState(false);
  const [notice, setNotice] = useState("");
  const guideFlow = useHeldFlow<GuideFlow>();
  const hold = useSetupHold();

  const change = (next: SetupChange) => setScreen((current) => current && applySetupChange(current, next));
  const enterApp = useEnterApp();

  useEffect(() => {
    let live = true;
    void (async () => {
      const saved = await hasSavedLocation();
      if (!live) return;
      setScreen(initialSetupState(saved));
      if (!saved) {
        const status = await askCloudStatus();
        if (!live) return;
        change({ kind: "statusAnswered", status });
        if (status?.hasCloudDatabase) {
          change({ kind: "cloudLedgerFound" });
          const release = hold.acquire();
          const restored = await restoreCloudSilently();
          release();
          if (!live) return;
          // The loading screen stays until the app is shown.
          if (restored) return enterApp();
        }
      }
      setFirstShowDone(true);
    })();
    return () => {
      live = false;
    };
  }, []);

  const quickCreateCloud = () =>
    guideFlow.run("quickCreate", setup.quickCreateCloud, {
      done: enterApp,
      // The cloud tab's panel tells what state the cloud connection is in.
      failed: () => change({ kind: "showAllOptions", tab: "cloud" }),
    });

  const checkAgain = () =>
    guideFlow.run(
      "checkAgain",
      async (): Promise<CheckAgainResult> => {
        const status = await askCloudStatus();
        // Unreachable now says nothing new: the last answer stays drawn.
        if (status === null) return "unreachable";
        change({ kind: "statusAnswered", status });
        if (!status.hasCloudDatabase) return "noCloudLedger";
        return (await restoreCloudSilently()) ? "restored" : "notRestored";
      },
      {
        done(result) {
          if (result === "restored") enterApp();
          else if (result === "notRestored") change({ kind: "cloudLedgerFound" });
        },
        failed: () => undefined,
      },
    );

  const importFile = () =>
    guideFlow.run("importFile", setup.importFile, {
      done(outcome) {
        if (outcome.kind === "opened") enterApp();
        else if (outcome.kind === "error") setNotice(outcome.message || OPEN_FAILED_TEXT);
      },
      failed: (reason) => setNotice(reason.message || OPEN_FAILED_TEXT),
    });

  const authorized = (action: "import" | "create") => {
    change({ kind: "deviceActionDone" });
    if (action === "import") importFile();
    else change({ kind: "showAllOptions", tab: "create" });
  };

  if (screen === null || !firstShowDone) return <LoadingScreen message={CHECKING_VAULT_MESSAGE} />;

  const action = screen.pendingDeviceAction;
  return (
    <SetupFrame>
      {isDeviceGuide(screen) ? (
        <DeviceGuide
          state={screen}
          change={change}
          running={guideFlow.running}
          onQuickCreateCloud={quickCreateCloud}
          onCheckAgain={checkAgain}
        />
      ) : (
        <OptionsView state={screen} change={change} userName={userName} userEmail={userEmail} onEntered={enterApp} />
      )}
      {action && userEmail && (
        <DeviceAuthorizationDialog
          email={userEmail}
          action={action}
          onAuthorized={() => authorized(action)}
          onCancel={() => change({ kind: "deviceActionDone" })}
        />
      )}
      {notice && <NoticeDialog message={notice} onClose={() => setNotice("")} />}
    </SetupFrame>
  );
}
