// The field an editor dialog puts the cursor in when it opens.
import { useEffect, useRef } from "preact/hooks";

export function useFocusOnOpen<T extends HTMLElement = HTMLInputElement>() {
  const ref = useRef<T>(null);
  useEffect(() => ref.current?.focus(), []);
  return ref;
}
