// The choosers as the core offers them, for the tests of this folder.
import type { Choosers } from "../../bridge";

export const CHOOSERS: Choosers = {
  colorSwatches: ["#00D1A0", "#081F3A", "#F5C056", "#3B82F6", "#8B5CF6", "#EF4444", "#F97316", "#06B6D4"],
  emojiGroups: [{ label: "Finance", emojis: ["💰", "💵", "💳"] }],
  defaultIcon: "🏷️",
};
