// What a money screen with nothing to list shows instead: the core's two lines.
import type { VNode } from "preact";
import "./moneyCards.css";

export function MoneyEmpty({ empty }: { empty: { title: string; line: string } }): VNode {
  return (
    <div class="money-empty" data-testid="money-empty">
      <p class="money-empty-title">{empty.title}</p>
      <p class="money-empty-line">{empty.line}</p>
    </div>
  );
}
