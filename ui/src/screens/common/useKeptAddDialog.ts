// The Add/New dialog whose fields outlive its closing: cancelling keeps what
// was typed, and so does a create the core turned down (a blank name).
//
// `open()` asks the core for the dialog once and shows it again afterwards.
// `create(fields)` closes it, keeps the entered fields at once, then takes the
// fields the core answers (the starting ones again after a create) and calls
// `onCreated` when something was created.
import { useState } from "preact/hooks";

export interface CreateAnswer<F> {
  created: boolean;
  fields: F;
}

export interface KeptAddDialogOptions<F, D extends { fields: F }> {
  // Null when the dialog cannot be asked for yet (no store view).
  ask(): Promise<D> | null;
  // Null when nothing can be created yet (no store view).
  send(fields: F): Promise<CreateAnswer<F>> | null;
  onCreated(): void;
  onAskFailure(reason: unknown): void;
  onSendFailure(reason: unknown): void;
}

export interface KeptAddDialog<F, D> {
  // The dialog while it is open, with the kept fields.
  shown: D | null;
  open(): void;
  close(): void;
  create(fields: F): void;
}

export function useKeptAddDialog<F, D extends { fields: F }>(options: KeptAddDialogOptions<F, D>): KeptAddDialog<F, D> {
  const [kept, setKept] = useState<D | null>(null);
  const [isOpen, setOpen] = useState(false);

  const open = () => {
    if (kept) {
      setOpen(true);
      return;
    }
    options.ask()?.then((dialog) => {
      setKept(dialog);
      setOpen(true);
    }, options.onAskFailure);
  };

  const create = (fields: F) => {
    setOpen(false);
    if (!kept) return;
    const sent = options.send(fields);
    if (sent === null) return;
    setKept({ ...kept, fields });
    sent.then((answer) => {
      setKept((current) => (current ? { ...current, fields: answer.fields } : current));
      if (answer.created) options.onCreated();
    }, options.onSendFailure);
  };

  return { shown: isOpen ? kept : null, open, close: () => setOpen(false), create };
}
