// The wallets screen: a card per wallet with its balance, income and expenses,
// and the Add, Edit and Delete dialogs. The cards' figures and texts and what
// each dialog starts with and changes come from the core; this file draws them
// and keeps the fields while the user types.
import type { VNode } from "preact";
import { useCallback, useState } from "preact/hooks";
import { useLayoutRefresh } from "../../app/layout/layoutContext";
import { useRouter } from "../../app/router";
import {
  toBridgeError,
  wallets,
  type AddWalletDialog,
  type Confirmation,
  type EditWalletDialog,
  type WalletCard,
  type WalletFields,
  type WalletsScreen as WalletsScreenData,
} from "../../bridge";
import { PlusIcon, WalletIcon } from "../../common/icons";
import { MoneyCardActions, MoneyTile } from "../common/MoneyCardParts";
import { useKeptAddDialog } from "../common/useKeptAddDialog";
import { useStoreView } from "../common/useStoreView";
import { useViewFigures } from "../common/useViewFigures";
import { ViewError, ViewLoading, ViewRefreshing } from "../common/ViewStatus";
import { ConfirmDialog } from "../common/ConfirmDialog";
import { AddWalletForm, EditWalletForm } from "./WalletDialogs";
import "../common/moneyCards.css";
import "./wallets.css";

function logFailure(what: string) {
  return (reason: unknown) => console.error(`[wallets] ${what}:`, toBridgeError(reason).message);
}

export function WalletsScreen(): VNode {
  const { viewId, revision, loading, error, changed, reload } = useStoreView();
  const { navigate } = useRouter();
  const [editing, setEditing] = useState<EditWalletDialog | null>(null);
  const [deleting, setDeleting] = useState<{ walletId: string; confirmation: Confirmation } | null>(null);

  // Pulling the list down reads the ledger again into this screen's view.
  useLayoutRefresh(useCallback(() => reload().catch(logFailure("Could not read the ledger again")), [reload]));

  const { figures: screen, readError } = useViewFigures<WalletsScreenData>(
    viewId,
    revision,
    (id) => wallets.screen(id),
    logFailure("Could not read the wallets"),
  );

  // A blank name keeps the Add dialog's fields for the next open.
  const adding = useKeptAddDialog<WalletFields, AddWalletDialog>({
    ask: () => wallets.addDialog(),
    send: (fields) =>
      viewId === null
        ? null
        : wallets.add(viewId, fields).then((answer) => ({ created: answer.walletId !== "", fields: answer.fields })),
    onCreated: changed,
    onAskFailure: logFailure("Could not open the Add dialog"),
    onSendFailure: logFailure("Could not add the wallet"),
  });

  const openEdit = (walletId: string) => {
    if (viewId === null) return;
    wallets.editDialog(viewId, walletId).then((dialog) => {
      if (dialog) setEditing(dialog);
    }, logFailure("Could not open the Edit dialog"));
  };

  const save = (fields: WalletFields) => {
    if (viewId === null || !editing) return;
    const walletId = editing.walletId;
    setEditing(null);
    wallets.save(viewId, walletId, fields).then(changed, logFailure("Could not save the wallet"));
  };

  const askDelete = (walletId: string) => {
    wallets.deleteConfirmation().then(
      (confirmation) => setDeleting({ walletId, confirmation }),
      logFailure("Could not ask to delete the wallet"),
    );
  };

  const confirmDelete = () => {
    if (viewId === null || !deleting) return;
    const walletId = deleting.walletId;
    setDeleting(null);
    wallets.delete(viewId, walletId).then(changed, logFailure("Could not delete the wallet"));
  };

  return (
    <section class="money-screen wallets-screen" aria-labelledby="wallets-title">
      <header class="money-header">
        <div class="view-heading">
          <h1 id="wallets-title" class="money-title wallets-title">
            Wallets
          </h1>
          {loading && screen && <ViewRefreshing />}
        </div>
        <button type="button" class="money-add wallets-add" aria-label="Add wallet" title="Add wallet" onClick={adding.open}>
          <PlusIcon size={20} />
        </button>
      </header>
      {error !== null ? (
        <ViewError what="Could not load the wallets." message={error} />
      ) : screen ? (
        <div class="wallets-grid">
          {screen.wallets.map((card) => (
            <WalletCardView
              key={card.id}
              card={card}
              canDelete={screen.canDelete}
              onOpen={() => navigate(card.transactionsRoute)}
              onEdit={() => openEdit(card.id)}
              onDelete={() => askDelete(card.id)}
            />
          ))}
        </div>
      ) : readError !== null ? (
        <ViewError what="Could not load the wallets." message={readError} />
      ) : (
        <ViewLoading />
      )}
      {adding.shown && <AddWalletForm dialog={adding.shown} onCancel={adding.close} onCreate={adding.create} />}
      {editing && <EditWalletForm dialog={editing} onCancel={() => setEditing(null)} onSave={save} />}
      {deleting && (
        <ConfirmDialog
          class="wallet-dialog"
          confirmation={deleting.confirmation}
          onCancel={() => setDeleting(null)}
          onConfirm={confirmDelete}
        />
      )}
    </section>
  );
}

interface CardProps {
  card: WalletCard;
  canDelete: boolean;
  onOpen(): void;
  onEdit(): void;
  onDelete(): void;
}

function WalletCardView({ card, canDelete, onOpen, onEdit, onDelete }: CardProps): VNode {
  const titleId = `wallet-name-${card.id}`;
  return (
    <article
      class="money-card wallet-card"
      data-wallet-id={card.id}
      aria-labelledby={titleId}
      style={{ "--wallet-color": card.color }}
      onClick={onOpen}
    >
      <span class="money-card-band wallet-card-band" style={{ background: card.color }} />
      <div class="wallet-card-top">
        <MoneyTile
          color={card.color}
          icon={card.icon}
          iconIsEmoji={card.iconIsEmoji}
          emojiClass="wallet-card-emoji"
          glyph={
            <span class="wallet-card-glyph" style={{ color: card.color }} data-glyph="wallet">
              <WalletIcon size={22} />
            </span>
          }
        />
        <div class="wallet-card-names">
          {/* The name is the card's link for the keyboard: Enter opens the wallet's transactions. */}
          <a
            id={titleId}
            class="wallet-card-name"
            href={`#${card.transactionsRoute}`}
            onClick={(event) => {
              event.preventDefault();
              event.stopPropagation();
              onOpen();
            }}
          >
            {card.name}
          </a>
          <span class="wallet-card-currency">{card.currency.toUpperCase()}</span>
        </div>
        <MoneyCardActions
          class="wallet-card-actions"
          keepsClicks
          name={card.name}
          onEdit={onEdit}
          onDelete={canDelete ? onDelete : undefined}
        />
      </div>
      <div class="wallet-card-balance">
        <span class="wallet-card-label">Balance</span>
        <span class={`wallet-card-amount${card.balanceBelowZero ? " is-negative" : ""}`} data-figure="balance">
          {card.balanceText}
        </span>
      </div>
      <div class="wallet-card-totals">
        <div class="wallet-card-total">
          <span class="wallet-card-label">Income</span>
          <span class="wallet-card-value is-income" data-figure="income">
            {card.incomeText}
          </span>
        </div>
        <div class="wallet-card-total">
          <span class="wallet-card-label">Expenses</span>
          <span class="wallet-card-value is-expense" data-figure="expenses">
            {card.expensesText}
          </span>
        </div>
      </div>
    </article>
  );
}
