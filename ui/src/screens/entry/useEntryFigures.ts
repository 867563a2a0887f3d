// What the core makes of the form as it stands: item rows, subtotal, summary,
// the mismatch button, the recurring card's texts. Asked again after every
// change; answers can overtake each other, so only the newest is drawn.
import { useEffect, useRef, useState } from "preact/hooks";
import { entry, toBridgeError, type EntryFigures, type EntryForm } from "../../bridge";

export function useEntryFigures(form: EntryForm | null): EntryFigures | null {
  const [figures, setFigures] = useState<EntryFigures | null>(null);
  const asked = useRef(0);

  useEffect(() => {
    const ask = ++asked.current;
    if (form === null) {
      setFigures(null);
      return;
    }
    entry.figures(form).then(
      (answer) => {
        if (ask === asked.current) setFigures(answer);
      },
      (reason) => console.error("[entry] Could not read the form's figures:", toBridgeError(reason).message),
    );
  }, [form]);

  // Unmounted: an answer still on its way belongs to nobody.
  useEffect(
    () => () => {
      asked.current++;
    },
    [],
  );

  return figures;
}
