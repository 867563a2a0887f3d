// One budget's card: its colour band and tile, how much is left of the limit,
// the bar and the spent figures. Every figure and text is the core's; `over`
// only turns them to the error colour.
import type { VNode } from "preact";
import type { BudgetCard } from "../../bridge";
import { MoneyCardActions, MoneyTile } from "../common/MoneyCardParts";

interface Props {
  card: BudgetCard;
  onEdit(): void;
  onDelete(): void;
}

const overClass = (over: boolean) => (over ? " is-over" : "");

export function BudgetCardView({ card, onEdit, onDelete }: Props): VNode {
  const titleId = `budget-name-${card.id}`;
  return (
    <article class="money-card budget-card" data-budget-id={card.id} aria-labelledby={titleId}>
      <span class="money-card-band" style={{ background: card.color }} />
      <div class="budget-card-top">
        <MoneyTile
          color={card.color}
          icon={card.icon}
          iconIsEmoji={card.iconIsEmoji}
          emojiClass="budget-card-emoji"
          glyph={
            <span class="money-tile-letter" style={{ color: card.color }} data-glyph="letter">
              {card.letter}
            </span>
          }
        />
        <div class="budget-card-names">
          <h2 id={titleId} class="budget-card-name">
            {card.name}
          </h2>
          <span class="budget-card-left">
            <span class={`budget-figure${overClass(card.over)}`} data-figure="left">
              {card.leftText}
            </span>{" "}
            {card.limitLine}
          </span>
        </div>
        <div class="budget-card-end">
          <span
            class={`budget-card-limit${overClass(card.over)}`}
            style={card.over ? undefined : { color: card.color }}
            data-figure="limit"
          >
            {card.limitText}
          </span>
          <MoneyCardActions name={card.name} onEdit={onEdit} onDelete={onDelete} />
        </div>
      </div>
      <div
        class="money-progress"
        role="progressbar"
        aria-label={`${card.name} spent`}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={card.percent}
      >
        <div
          class={`money-progress-fill budget-card-fill${overClass(card.over)}`}
          style={{ width: `${card.percent}%`, background: card.over ? undefined : card.color }}
        />
      </div>
      <div class="budget-card-figures">
        <span class={`budget-figure${overClass(card.over)}`} data-figure="percent">
          {card.percentText}
        </span>
        <span class={`budget-figure${overClass(card.over)}`} data-figure="used">
          {card.usedText}
        </span>
      </div>
    </article>
  );
}
