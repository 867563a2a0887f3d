// The dialogs of a receipt scan over the add page: the photo choice, the
// live viewfinder and the scan error, all driven by the page's scan state.
import type { VNode } from "preact";
import { LiveViewfinder } from "./LiveViewfinder";
import { PhotoChoiceDialog } from "./PhotoChoiceDialog";
import { ScanErrorDialog } from "./ScanErrorDialog";
import type { ReceiptScan } from "./useReceiptScan";

export const CAMERA_PHOTO_NAME = "camera.jpg";

export function ReceiptScanDialogs({ scan }: { scan: ReceiptScan }): VNode {
  const close = () => scan.openDialog(null);
  return (
    <>
      {scan.dialog === "choice" && (
        <PhotoChoiceDialog
          onClose={close}
          onChoose={(choice) => {
            if (choice === "viewfinder") scan.openDialog("viewfinder");
            else scan.choosePhoto(choice);
          }}
        />
      )}
      {scan.dialog === "viewfinder" && (
        <LiveViewfinder
          onClose={close}
          onDeviceCamera={() => {
            close();
            scan.choosePhoto("camera");
          }}
          onCapture={(photo) => {
            close();
            scan.scanBlob(photo, CAMERA_PHOTO_NAME);
          }}
        />
      )}
      {scan.errorDetail !== null && <ScanErrorDialog detail={scan.errorDetail} onClose={scan.clearError} />}
    </>
  );
}
