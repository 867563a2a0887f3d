// One goal's card: target and saved amount, the ring, the bar and what is
// left to go, and either the Add Progress button or the reached banner. The
// figures, texts and the accent are the core's.
import type { VNode } from "preact";
import type { GoalCard } from "../../bridge";
import { PlusIcon, TargetIcon } from "../../common/icons";
import { MoneyCardActions, MoneyTile } from "../common/MoneyCardParts";
import { ProgressRing } from "./ProgressRing";

export const REACHED_TEXT = "🎉 Goal Reached!";

interface Props {
  card: GoalCard;
  onAddProgress(): void;
  onDelete(): void;
}

export function GoalCardView({ card, onAddProgress, onDelete }: Props): VNode {
  const titleId = `goal-name-${card.id}`;
  return (
    <article class="money-card goal-card" data-goal-id={card.id} aria-labelledby={titleId}>
      <div class="goal-card-top">
        <div class="goal-card-names">
          <h2 id={titleId} class="goal-card-name">
            {card.name}
          </h2>
          <span class="goal-card-target" style={{ color: card.accent }} data-figure="target">
            {card.targetText}
          </span>
          <span class="goal-card-saved" data-figure="saved">
            {card.savedText}
          </span>
        </div>
        <div class="goal-card-side">
          <MoneyTile
            color={card.accent}
            icon={card.icon}
            iconIsEmoji={card.iconIsEmoji}
            emojiClass="goal-card-emoji"
            glyph={
              <span class="goal-card-glyph" style={{ color: card.accent }} data-glyph="target">
                <TargetIcon size={22} />
              </span>
            }
          />
          <MoneyCardActions name={card.name} onDelete={onDelete} />
        </div>
      </div>
      <div class="goal-card-ring">
        <ProgressRing percent={card.percent} text={card.percentText} accent={card.accent} />
      </div>
      <div class="goal-card-progress">
        <span class="goal-card-label">Progress</span>
        <div
          class="money-progress"
          role="progressbar"
          aria-label={`${card.name} progress`}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={card.percent}
        >
          <div class="money-progress-fill" style={{ width: `${card.percent}%`, background: card.accent }} />
        </div>
        <span class="goal-card-togo" data-figure="toGo">
          {card.toGoText}
        </span>
      </div>
      {card.reached ? (
        <p class="goal-card-reached" style={{ color: card.accent, background: `${card.accent}20` }}>
          {REACHED_TEXT}
        </p>
      ) : (
        <button type="button" class="btn btn-block goal-card-add" style={{ "--goal-accent": card.accent }} onClick={onAddProgress}>
          <PlusIcon size={16} />
          Add Progress
        </button>
      )}
    </article>
  );
}
