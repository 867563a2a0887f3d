// Files dropped from the desktop. Without a handler that accepts the drag,
// the web view would open a dropped file in place of the page, so both the
// drop areas and the page-wide drop take the drag over before the drop.
import type { RefObject } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";

const carriesFiles = (event: DragEvent) => [...(event.dataTransfer?.types ?? [])].includes("Files");

// The one file a drop hands over: the first, as the user may drag several.
export const firstDroppedFile = (event: DragEvent): File | null => event.dataTransfer?.files?.[0] ?? null;

export interface DropArea<T extends HTMLElement> {
  // True while files are dragged over the area.
  dragging: boolean;
  // The area's element. Listened to directly rather than through JSX props:
  // drag events are not among the ones every DOM names as properties.
  ref: RefObject<T>;
}

// A drop area of its own (a dialog's drop box): the drop goes no further.
export function useDropArea<T extends HTMLElement>(onFile: (file: File) => void): DropArea<T> {
  const [dragging, setDragging] = useState(false);
  const ref = useRef<T>(null);
  const latest = useRef(onFile);
  latest.current = onFile;

  useEffect(() => {
    const area = ref.current;
    if (!area) return;
    const accept = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopPropagation();
      setDragging(true);
    };
    const leave = (event: DragEvent) => {
      // Moving onto a child of the area leaves the area's own box too.
      const to = event.relatedTarget as Node | null;
      if (!to || !area.contains(to)) setDragging(false);
    };
    const drop = (event: DragEvent) => {
      event.preventDefault();
      event.stopPropagation();
      setDragging(false);
      const file = firstDroppedFile(event);
      if (file) latest.current(file);
    };
    const listeners = [
      ["dragenter", accept],
      ["dragover", accept],
      ["dragleave", leave],
      ["drop", drop],
    ] as const;
    for (const [type, listener] of listeners) area.addEventListener(type, listener);
    return () => {
      for (const [type, listener] of listeners) area.removeEventListener(type, listener);
    };
  }, []);

  return { dragging, ref };
}

// A drop anywhere in the window, while `enabled`.
export function useWindowDrop(enabled: boolean, onFile: (file: File) => void): void {
  const latest = useRef(onFile);
  latest.current = onFile;
  useEffect(() => {
    if (!enabled) return;
    const over = (event: DragEvent) => {
      if (carriesFiles(event)) event.preventDefault();
    };
    const drop = (event: DragEvent) => {
      event.preventDefault();
      const file = firstDroppedFile(event);
      if (file) latest.current(file);
    };
    document.addEventListener("dragover", over);
    document.addEventListener("drop", drop);
    return () => {
      document.removeEventListener("dragover", over);
      document.removeEventListener("drop", drop);
    };
  }, [enabled]);
}
