// The add page's scan state: the scanning flag and the error dialog's detail
// line. A photo reaches the core either through its own chooser or as bytes
// handed over once (a dropped file, a camera frame); either way the page then
// holds only the file's id, asks for a fresh form, has the core fill it from
// the receipt, and lets go of the held file when the scan ends.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { entry, receipts, toBridgeError, uploadFile, uploads, type NewEntry, type PendingFile } from "../../bridge";

export type ScanDialog = "choice" | "viewfinder";

export interface ReceiptScan {
  scanning: boolean;
  // The error dialog's detail line while it shows.
  errorDetail: string | null;
  clearError(): void;
  // The photo choice or the live viewfinder while one shows.
  dialog: ScanDialog | null;
  openDialog(dialog: ScanDialog | null): void;
  choosePhoto(source: "camera" | "upload"): void;
  // A dropped file or a camera frame; null when the frame could not be taken.
  scanBlob(body: Blob | null, name: string): void;
}

const messageOf = (reason: unknown) => toBridgeError(reason).message;

export function useReceiptScan(viewId: string | null, onScanned: (started: NewEntry) => void): ReceiptScan {
  const [scanning, setScanning] = useState(false);
  const [errorDetail, setErrorDetail] = useState<string | null>(null);
  const [dialog, setDialog] = useState<ScanDialog | null>(null);
  // Refs as well as state: two clicks in one frame must not start two scans.
  const busy = useRef(false);
  const live = useRef(true);
  const scanned = useRef(onScanned);
  scanned.current = onScanned;

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  // A failure the page met itself: the core words the detail line.
  const fail = useCallback((error: string) => {
    receipts.errorDetail(error).then(
      (detail) => live.current && setErrorDetail(detail),
      (reason) => {
        console.error("[receipts] Could not word the scan error:", messageOf(reason));
        if (live.current) setErrorDetail(error);
      },
    );
  }, []);

  const begin = () => {
    if (busy.current || viewId === null) return false;
    busy.current = true;
    setErrorDetail(null);
    setScanning(true);
    return true;
  };

  const end = () => {
    busy.current = false;
    if (live.current) setScanning(false);
  };

  const scanHeld = async (view: string, file: PendingFile) => {
    try {
      if (!live.current) return;
      const { form, ...started } = await entry.newForm(view);
      const outcome = await receipts.scan(view, form, file.id);
      if (!live.current) return;
      if (outcome.form) scanned.current({ ...started, form: outcome.form });
      else if (outcome.detail !== null) setErrorDetail(outcome.detail);
      else fail(outcome.error ?? "");
    } catch (reason) {
      fail(messageOf(reason));
    } finally {
      uploads.discard(file.id).catch((reason) => console.error("[receipts] Could not drop the photo:", messageOf(reason)));
    }
  };

  const choosePhoto = (source: "camera" | "upload") => {
    if (busy.current || viewId === null) return;
    // The native chooser is open: a second click waits for it.
    busy.current = true;
    setErrorDetail(null);
    receipts
      .choosePhoto(source)
      .then(
        async ({ file, error }) => {
          if (error !== null) fail(error);
          if (file === null) return;
          if (live.current) setScanning(true);
          await scanHeld(viewId, file);
        },
        (reason) => fail(messageOf(reason)),
      )
      .finally(end);
  };

  const scanBlob = (body: Blob | null, name: string) => {
    if (body === null) {
      fail("");
      return;
    }
    if (!begin()) return;
    const view = viewId!;
    uploadFile(body, name)
      .then(
        (file) => scanHeld(view, file),
        (reason) => fail(messageOf(reason)),
      )
      .finally(end);
  };

  const openDialog = (next: ScanDialog | null) => {
    // "Scan Receipt" starts afresh: an old error must not cover the choice.
    if (next !== null) setErrorDetail(null);
    setDialog(next);
  };

  return {
    scanning,
    errorDetail,
    clearError: () => setErrorDetail(null),
    dialog,
    openDialog,
    choosePhoto,
    scanBlob,
  };
}
