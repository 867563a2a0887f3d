import type { VNode } from "preact";
import { FormError } from "../../common/fields";
import { AlertIcon } from "../../common/icons";

// A failure of a panel's last action, or nothing.
export function PanelError({ message }: { message: string }): VNode | null {
  if (message === "") return null;
  return (
    <FormError>
      <AlertIcon />
      <span>{message}</span>
    </FormError>
  );
}
