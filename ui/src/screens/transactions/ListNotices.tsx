// What stands between the header and the figures: the chips of the filters in
// force and the banner of a search, each with a way out.
import type { VNode } from "preact";
import type { FilterChip } from "../../bridge";
import { CloseIcon } from "../../common/icons";

export function FilterChips({
  chips,
  onRemove,
  onClearAll,
}: {
  chips: FilterChip[];
  onRemove(kind: FilterChip["kind"]): void;
  onClearAll(): void;
}): VNode {
  return (
    <div class="filter-chips" data-testid="filter-chips">
      <span class="filter-chips-label">Filtered by:</span>
      {chips.map((chip) => (
        <span key={chip.kind} class="filter-chip" data-kind={chip.kind}>
          {chip.label}
          <button type="button" class="filter-chip-remove" aria-label={`Remove ${chip.label}`} onClick={() => onRemove(chip.kind)}>
            <CloseIcon size={12} />
          </button>
        </span>
      ))}
      <button type="button" class="filter-chips-clear" onClick={onClearAll}>
        Clear all
      </button>
    </div>
  );
}

export function SearchBanner({ text, onClear }: { text: string; onClear(): void }): VNode {
  return (
    <div class="search-banner" role="status">
      <span class="search-banner-text">{text}</span>
      <button type="button" class="search-banner-clear" onClick={onClear}>
        Clear Search
      </button>
    </div>
  );
}
