// What the user reads before the first question: that the coach is software,
// not an adviser, and what of their figures leaves the device.
import type { VNode } from "preact";
import { CheckIcon, CloseIcon, ShieldIcon } from "../common/icons";
import { CoachMark } from "./CoachMark";

const SHARED = [
  "Your income, expense and net totals for the last few months",
  "How much you spent per category, and each category’s share",
  "A month-by-month income and expense trend",
  "Your budget limits and how much of each is used",
  "Your goal targets and progress",
];

const NEVER_SHARED = [
  "Individual transactions, amounts or dates",
  "Merchant or payee names, and anything you typed in notes",
  "Wallet names, balances or any account identifier",
  "Your name, email or database passphrase",
];

function ShareList({ title, items, shared }: { title: string; items: string[]; shared: boolean }): VNode {
  const kind = shared ? "is-shared" : "is-private";
  return (
    <div class={`coach-share ${kind}`}>
      <h4 class="coach-share-title">{title}</h4>
      <ul class="coach-share-list">
        {items.map((item) => (
          <li key={item}>
            {shared ? <CheckIcon size={15} /> : <CloseIcon size={15} />}
            <span>{item}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function CoachIntro({ onAccept }: { onAccept(): void }): VNode {
  return (
    <div class="coach-intro" data-testid="coach-intro">
      <div class="coach-intro-head">
        <CoachMark large />
        <h2 class="coach-intro-title">Your money coach</h2>
        <p class="coach-intro-lead">
          Ask about your spending, where your money goes, and what to do about it. Before you start, important things
          worth knowing.
        </p>
      </div>
      <section class="coach-intro-card">
        <h3 class="coach-intro-card-title">This is a chatbot, not a financial adviser</h3>
        <p>
          You are talking to software. It is good at reading your own numbers back to you and suggesting where to cut —
          it is not a licensed professional and cannot advise you on investments, tax or debt. For those, speak to
          someone qualified.
        </p>
      </section>
      <section class="coach-intro-card">
        <h3 class="coach-intro-card-title">What it can and cannot see</h3>
        <p>
          Your database never leaves your device. To answer questions, Quavel sends a summary of your figures — nothing
          more.
        </p>
        <div class="coach-shares">
          <ShareList title="Shared" items={SHARED} shared />
          <ShareList title="Never shared" items={NEVER_SHARED} shared={false} />
        </div>
        <p class="coach-intro-note">
          <ShieldIcon size={16} />
          <span>
            Quavel will never ask you for a password, passphrase, card or account number in chat. Do not type one here.
          </span>
        </p>
      </section>
      <button type="button" class="btn btn-primary coach-intro-accept" onClick={onAccept}>
        Got it — start chatting
      </button>
    </div>
  );
}
