// The colour swatches and emoji groups every icon and colour field offers.
// They never change during a run, so the core is asked once and every picker
// shares the answer; a failed read is asked again by the next picker.
import { useEffect, useState } from "preact/hooks";
import { categories, toBridgeError, type Choosers } from "../../bridge";

let pending: Promise<Choosers> | null = null;

function loadChoosers(): Promise<Choosers> {
  if (!pending) {
    pending = categories.choosers().catch((reason) => {
      pending = null;
      throw reason;
    });
  }
  return pending;
}

// For tests: forget the shared answer so each test's fake bridge is asked.
export function forgetChoosers(): void {
  pending = null;
}

export function useChoosers(): Choosers | null {
  const [choosers, setChoosers] = useState<Choosers | null>(null);
  useEffect(() => {
    let live = true;
    loadChoosers().then(
      (answer) => {
        if (live) setChoosers(answer);
      },
      (reason) => console.error("[choosers] Could not read the choosers:", toBridgeError(reason).message),
    );
    return () => {
      live = false;
    };
  }, []);
  return choosers;
}
