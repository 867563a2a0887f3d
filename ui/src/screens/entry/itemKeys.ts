// Keys of the item inputs: Enter acts on the line (never the whole form) and
// Escape gives the line up. Ctrl/Cmd+Enter is left to the form: it saves.
export function itemKeys(onEnter: (() => void) | null, onEscape: () => void) {
  return (event: KeyboardEvent) => {
    if (event.key === "Enter" && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      event.stopPropagation();
      onEnter?.();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      onEscape();
    }
  };
}
