// Scanning a receipt from the add page against a fake core: where the photo
// comes from, the scan filling a fresh form, the error dialog and its detail
// line, the scanning state, a dropped photo and the viewfinder's frame.
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EntryForm, FileChoice, ScanOutcome } from "../../bridge";
import {
  buttonByText,
  click,
  deferred,
  mountApp,
  pressKey,
  settle,
  signedIn,
  type MountedApp,
} from "../../testing/appHarness";
import { installFakeCamera, removeCamera, uninstallFakeCamera } from "../../testing/fakeCamera";
import { hostError, type FakeBridge } from "../../testing/fakeBridge";
import { bytesOf } from "../../testing/requestBody";
import { FRESH_FORM, handleEntryPage } from "../entry/testFixtures";

const SCANNED: EntryForm = { ...FRESH_FORM, title: "Corner Market", amount: "12.50" };
const PHOTO: FileChoice = { file: { id: "f1", name: "receipt.jpg" }, error: null };
const FILLED: ScanOutcome = { form: SCANNED, error: null, detail: null };

let app: MountedApp | undefined;
let bridge: FakeBridge;
let choice: FileChoice;
let scanAnswer: () => unknown;
let uploadAnswer: () => Response;
const upload = vi.fn((_url: string, _init: RequestInit) => uploadAnswer());

beforeEach(() => {
  vi.useFakeTimers();
  choice = PHOTO;
  scanAnswer = () => FILLED;
  uploadAnswer = () => new Response(JSON.stringify({ id: "up-1" }), { status: 200 });
  vi.stubGlobal("fetch", upload);
});

afterEach(() => {
  app?.unmount();
  app = undefined;
  upload.mockClear();
  vi.unstubAllGlobals();
  uninstallFakeCamera();
  vi.useRealTimers();
});

async function mountPage() {
  app = await mountApp({
    route: "/add",
    state: signedIn({ isDatabaseOpen: true }),
    setup(b) {
      handleEntryPage(b);
      b.handle("receipts.choosePhoto", () => choice);
      b.handle("receipts.scan", () => scanAnswer());
      b.handle("receipts.errorDetail", ({ error }) => `detail for "${error}"`);
      b.handle("uploads.discard", () => ({}));
    },
  });
  bridge = app.bridge;
}

const callsOf = (name: string) => bridge.calls.filter((c) => c.name === name).map((c) => c.args);
const chooserButton = (text: string) =>
  [...document.querySelectorAll<HTMLButtonElement>(".entry-chooser button")].find((b) =>
    b.textContent?.trim().startsWith(text),
  )!;
const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]');
const titleInput = () => document.querySelector<HTMLInputElement>('input[placeholder="Title"]');
const errorDialog = () => document.querySelector<HTMLElement>(".scan-error");

async function dropOn(target: EventTarget, file: File) {
  const event = new Event("drop", { bubbles: true, cancelable: true });
  Object.defineProperty(event, "dataTransfer", { value: { types: ["Files"], files: [file] } });
  await act(async () => {
    target.dispatchEvent(event);
  });
}

// The scan's answers: the upload, the fresh form, the scan, the renders.
async function settleScan() {
  for (let i = 0; i < 5; i++) await settle();
}

describe("receipt scan: the photo choice", () => {
  it("Scan Receipt asks where the photo comes from, with the live viewfinder where the camera can stream", async () => {
    installFakeCamera();
    await mountPage();
    await click(chooserButton("Scan Receipt"));
    expect(dialog()?.querySelector("h2")?.textContent).toBe("Scan Receipt");
    expect(dialog()?.textContent).toContain("Choose how to add your photo");
    const options = [...dialog()!.querySelectorAll(".photo-choice")].map((o) => [
      o.querySelector(".entry-method-title")?.textContent,
      o.querySelector(".entry-method-subtitle")?.textContent,
    ]);
    expect(options).toEqual([
      ["Device Camera", "Take a photo directly"],
      ["Live Viewfinder Scanner", "Aim camera with live alignment frame"],
      ["Photo Gallery / Files", "Select an existing photo, HEIC, or file"],
    ]);
    expect(buttonByText(dialog()!, "Cancel")).toBeDefined();
    expect(dialog()!.contains(document.activeElement)).toBe(true);
  });

  it("offers no live viewfinder where the web view has no camera stream", async () => {
    removeCamera();
    await mountPage();
    await click(chooserButton("Scan Receipt"));
    expect(dialog()?.textContent).not.toContain("Live Viewfinder Scanner");
    expect(dialog()?.querySelectorAll(".photo-choice")).toHaveLength(2);
  });

  it.each([
    ["Device Camera", [{ source: "camera" }]],
    ["Photo Gallery / Files", [{ source: "upload" }]],
    ["Cancel", []],
  ])("%s closes the choice first", async (option, chosen) => {
    choice = { file: null, error: null };
    await mountPage();
    await click(chooserButton("Scan Receipt"));
    const button = [...dialog()!.querySelectorAll("button")].find((b) => b.textContent?.includes(option));
    await click(button);
    expect(document.querySelector(".scan-dialog")).toBeNull();
    await settle();
    expect(callsOf("receipts.choosePhoto")).toEqual(chosen);
    // The user cancelled the native chooser: nothing else happens.
    expect(callsOf("receipts.scan")).toEqual([]);
    expect(errorDialog()).toBeNull();
    expect(chooserButton("Scan Receipt").disabled).toBe(false);
  });

  it("Live Viewfinder Scanner closes the choice and opens the viewfinder", async () => {
    installFakeCamera();
    await mountPage();
    await click(chooserButton("Scan Receipt"));
    await click([...dialog()!.querySelectorAll("button")].find((b) => b.textContent?.includes("Live Viewfinder")));
    await settle();
    expect(document.querySelector(".scan-dialog")).toBeNull();
    expect(document.querySelector(".viewfinder")?.textContent).toContain("Align receipt inside frame");
  });
});

describe("receipt scan: a photo in hand", () => {
  it.each([
    ["Open Camera", "camera"],
    ["Upload Photo", "upload"],
  ])("%s: the core fills a fresh form from the photo and the page shows it", async (button, source) => {
    await mountPage();
    await click(chooserButton(button));
    await settleScan();
    expect(callsOf("receipts.choosePhoto")).toEqual([{ source }]);
    expect(callsOf("entry.newForm")).toEqual([{ viewId: "v1" }]);
    expect(callsOf("receipts.scan")).toEqual([{ viewId: "v1", form: FRESH_FORM, fileId: "f1" }]);
    expect(document.querySelector(".entry-chooser")).toBeNull();
    expect(titleInput()?.value).toBe("Corner Market");
    expect(callsOf("uploads.discard")).toEqual([{ fileId: "f1" }]);
  });

  it("while the scan runs its three buttons wait, the main one says Scanning…, and typing waits too", async () => {
    const answer = deferred<ScanOutcome>();
    scanAnswer = () => answer.promise;
    await mountPage();
    await click(chooserButton("Open Camera"));
    await settleScan();
    expect(chooserButton("Scanning…")).toBeDefined();
    for (const name of ["Scanning…", "Open Camera", "Upload Photo", "Enter Manually"])
      expect(chooserButton(name).disabled).toBe(true);
    expect(chooserButton("Import Statement").disabled).toBe(false);
    expect(callsOf("uploads.discard")).toEqual([]);

    await act(async () => answer.resolve(FILLED));
    await settleScan();
    expect(titleInput()?.value).toBe("Corner Market");
    expect(callsOf("uploads.discard")).toEqual([{ fileId: "f1" }]);
  });

  it("a photo dropped anywhere on the page is handed over once and scanned", async () => {
    await mountPage();
    const photo = new File(["jpeg"], "Kassenbon März.jpg", { type: "image/jpeg" });
    await dropOn(document.body, photo);
    await settleScan();
    expect(upload).toHaveBeenCalledTimes(1);
    const [url, init] = upload.mock.calls[0];
    expect(url).toBe("/_upload");
    expect(init.method).toBe("POST");
    expect(await bytesOf(init.body)).toEqual(await bytesOf(photo));
    expect((init.headers as Record<string, string>)["X-Quavel-File-Name"]).toBe(encodeURIComponent(photo.name));
    expect(callsOf("receipts.scan")).toEqual([{ viewId: "v1", form: FRESH_FORM, fileId: "up-1" }]);
    expect(titleInput()?.value).toBe("Corner Market");
    expect(callsOf("uploads.discard")).toEqual([{ fileId: "up-1" }]);

    // The form shows now: a drop is no scan.
    await dropOn(document.body, photo);
    await settleScan();
    expect(upload).toHaveBeenCalledTimes(1);
  });

  it("a drop while a dialog covers the choice is no scan", async () => {
    await mountPage();
    await click(chooserButton("Scan Receipt"));
    await dropOn(document.body, new File(["jpeg"], "r.jpg", { type: "image/jpeg" }));
    await settleScan();
    expect(upload).not.toHaveBeenCalled();
  });

  it("the viewfinder's frame is handed over as camera.jpg and scanned", async () => {
    installFakeCamera();
    await mountPage();
    await click(chooserButton("Scan Receipt"));
    await click([...dialog()!.querySelectorAll("button")].find((b) => b.textContent?.includes("Live Viewfinder")));
    await settle();
    await settle();
    await click(document.querySelector('.viewfinder button[aria-label="Take photo"]'));
    await settleScan();
    expect(document.querySelector(".viewfinder")).toBeNull();
    expect((upload.mock.calls[0][1].headers as Record<string, string>)["X-Quavel-File-Name"]).toBe("camera.jpg");
    expect(callsOf("receipts.scan")).toEqual([{ viewId: "v1", form: FRESH_FORM, fileId: "up-1" }]);
    expect(titleInput()?.value).toBe("Corner Market");
  });
});

describe("receipt scan: failures end in the error dialog", () => {
  const FAILED: ScanOutcome = {
    form: null,
    error: "HTTP 500",
    detail: "We tried multiple AI models to scan this receipt, but could not parse the details cleanly.",
  };

  it.each([
    [
      "the chooser refused the file",
      () => {
        choice = { file: null, error: "Receipt scanning needs an image file." };
      },
      "Open Camera",
      'detail for "Receipt scanning needs an image file."',
    ],
    [
      "the scan failed: the core's own detail line",
      () => {
        scanAnswer = () => FAILED;
      },
      "Upload Photo",
      FAILED.detail,
    ],
    [
      "the scan call was rejected",
      () => {
        scanAnswer = () => Promise.reject(hostError("Error", "Took too long to respond… Please try again 😓"));
      },
      "Upload Photo",
      'detail for "Took too long to respond… Please try again 😓"',
    ],
    [
      "the dropped photo could not be handed over",
      () => {
        uploadAnswer = () => new Response(JSON.stringify({ error: "The photo is too large." }), { status: 413 });
      },
      "drop",
      'detail for "The photo is too large."',
    ],
  ])("%s", async (_case, arrange, start, detail) => {
    arrange();
    await mountPage();
    if (start === "drop") await dropOn(document.body, new File(["x"], "r.jpg", { type: "image/jpeg" }));
    else await click(chooserButton(start));
    await settleScan();
    const shown = errorDialog()!;
    expect(shown.getAttribute("role")).toBe("dialog");
    expect(shown.querySelector(".scan-error-mark")?.textContent).toBe("😭");
    expect(shown.querySelector("h2")?.textContent).toBe("Couldn't read that one!");
    expect(shown.textContent).toContain(
      "This receipt is playing tricks on me... Try again with a clearer photo or just type it in manually 😅",
    );
    expect(shown.querySelector(".scan-error-detail")?.textContent).toBe(detail);
    // The form is untouched and the buttons are back.
    expect(document.querySelector(".entry-chooser")).not.toBeNull();
    expect(chooserButton("Scan Receipt").disabled).toBe(false);
    // A file the core held is let go either way.
    const held = callsOf("uploads.discard");
    if (start !== "drop" && choice.file) expect(held).toEqual([{ fileId: "f1" }]);
    else expect(held).toEqual([]);
  });

  it.each([
    ["Got it 🥲", () => click(buttonByText(errorDialog()!, "Got it 🥲"))],
    [
      "a click beside it",
      async () => {
        const backdrop = errorDialog()!.parentElement!;
        await act(async () => {
          backdrop.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
        });
      },
    ],
    ["Escape", () => pressKey(errorDialog(), "Escape")],
  ])("%s clears the error", async (_way, leave) => {
    choice = { file: null, error: "Receipt scanning needs an image file." };
    await mountPage();
    await click(chooserButton("Open Camera"));
    await settleScan();
    expect(errorDialog()!.contains(document.activeElement)).toBe(true);
    await leave();
    expect(errorDialog()).toBeNull();
  });

  it("a frame the viewfinder could not draw is worded by the core like any failure", async () => {
    installFakeCamera();
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    await mountPage();
    await click(chooserButton("Scan Receipt"));
    await click([...dialog()!.querySelectorAll("button")].find((b) => b.textContent?.includes("Live Viewfinder")));
    await settle();
    await settle();
    await click(document.querySelector('.viewfinder button[aria-label="Take photo"]'));
    await settleScan();
    expect(upload).not.toHaveBeenCalled();
    expect(callsOf("receipts.errorDetail")).toEqual([{ error: "" }]);
    expect(errorDialog()?.querySelector(".scan-error-detail")?.textContent).toBe('detail for ""');
  });
});
