// The list's header: the title with the route's wallet, the year control and
// the recurring, search and filter buttons; the search field under them while
// the search is open.
import type { ComponentChildren, VNode } from "preact";
import { useEffect, useRef } from "preact/hooks";
import type { TransactionList } from "../../bridge";
import { RepeatIcon } from "../recurring/recurringIcons";
import { FilterIcon, SearchIcon } from "./listIcons";

export const SEARCH_PLACEHOLDER = "Search transactions…";

type Wallet = NonNullable<TransactionList["wallet"]>;

function WalletMark({ wallet }: { wallet: Wallet }): VNode {
  return (
    <span class="transactions-wallet" style={{ "--wallet-color": wallet.color }}>
      <span class="transactions-wallet-icon" aria-hidden="true">
        {wallet.iconIsEmoji ? wallet.icon : wallet.name.charAt(0)}
      </span>
      <span class="transactions-wallet-name">{wallet.name}</span>
    </span>
  );
}

function RoundButton({
  label,
  tooltip = true,
  active = false,
  onClick,
  children,
}: {
  label: string;
  tooltip?: boolean;
  active?: boolean;
  onClick(): void;
  children: ComponentChildren;
}): VNode {
  return (
    <button
      type="button"
      class={`transactions-round${active ? " is-active" : ""}`}
      title={tooltip ? label : undefined}
      aria-label={label}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export interface TransactionsHeaderProps {
  wallet: Wallet | null;
  wide: boolean;
  hasActiveRule: boolean;
  activeFilterCount: number;
  searchOpen: boolean;
  searchText: string;
  status: ComponentChildren; // the refreshing mark
  yearControl: ComponentChildren;
  onManage(): void;
  onToggleSearch(): void;
  onSearch(text: string): void;
  onFilter(): void;
}

export function TransactionsHeader(props: TransactionsHeaderProps): VNode {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (props.searchOpen) input.current?.focus();
  }, [props.searchOpen]);

  return (
    <header class="transactions-header">
      <div class="transactions-header-top">
        <div class="view-heading transactions-headings">
          <h1 id="transactions-title" class="transactions-title">
            Transactions
          </h1>
          {props.wallet && <WalletMark wallet={props.wallet} />}
          {props.status}
        </div>
        <div class="transactions-tools">
          {props.yearControl}
          <RoundButton label={props.wide ? "Manage Recurring Payments" : "Recurring Schedules"} onClick={props.onManage}>
            <RepeatIcon size={18} />
            {props.hasActiveRule && <span class="transactions-round-dot" data-testid="active-rule-dot" />}
          </RoundButton>
          <RoundButton label="Search transactions" tooltip={false} active={props.searchOpen} onClick={props.onToggleSearch}>
            <SearchIcon size={18} />
          </RoundButton>
          <RoundButton label="Filter Transactions" active={props.activeFilterCount > 0} onClick={props.onFilter}>
            <FilterIcon size={18} />
            {props.activeFilterCount > 0 && <span class="transactions-round-badge">{props.activeFilterCount}</span>}
          </RoundButton>
        </div>
      </div>
      {props.searchOpen && (
        <input
          ref={input}
          class="transactions-search"
          type="search"
          placeholder={SEARCH_PLACEHOLDER}
          aria-label="Search transactions"
          value={props.searchText}
          onInput={(event) => props.onSearch(event.currentTarget.value)}
        />
      )}
    </header>
  );
}
