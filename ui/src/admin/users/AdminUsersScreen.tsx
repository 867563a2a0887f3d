// The accounts on the server: search, and per account ban or unban, a new
// password or removal. The core keeps the list and words every row.
import type { VNode } from "preact";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { admin, toBridgeError, type AdminUserRow, type Confirmation, type UsersView } from "../../bridge";
import { DotsIcon } from "../../common/icons";
import { ConfirmDialog } from "../../screens/common/ConfirmDialog";
import { useNotice } from "../useNotice";
import { ResetPasswordDialog } from "./ResetPasswordDialog";
import { UserMenu } from "./UserMenu";

interface OpenMenu {
  row: AdminUserRow;
  anchor: HTMLElement;
}

function UserLine({ row, menuOpen, onMenu }: { row: AdminUserRow; menuOpen: boolean; onMenu(anchor: HTMLElement): void }): VNode {
  return (
    <li class="admin-user" data-testid="admin-user-row">
      <div class="admin-user-who">
        <span class="admin-user-name">
          {row.name}
          {row.tag && <span class="admin-user-tag">{row.tag}</span>}
        </span>
        <span class="admin-user-email">{row.email}</span>
      </div>
      <span class={`admin-badge${row.banned ? " is-banned" : ""}`}>{row.status.toUpperCase()}</span>
      <span class="admin-user-date tabular">
        {row.createdAt == null ? "—" : new Date(row.createdAt).toLocaleDateString()}
      </span>
      <button
        type="button"
        class="admin-options"
        aria-label="User options"
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        onClick={(event) => onMenu(event.currentTarget as HTMLElement)}
      >
        <DotsIcon size={18} />
      </button>
    </li>
  );
}

export function AdminUsersScreen(): VNode {
  const [view, setView] = useState<UsersView | null>(null);
  const [search, setSearch] = useState("");
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [resetFor, setResetFor] = useState<AdminUserRow | null>(null);
  const [confirm, setConfirm] = useState<{ row: AdminUserRow; question: Confirmation } | null>(null);
  const [notice, showNotice] = useNotice();
  // Only the answer to the latest search is drawn.
  const asked = useRef(0);
  const searchNow = useRef(search);
  searchNow.current = search;

  useEffect(() => {
    const id = ++asked.current;
    admin.loadUsers(searchNow.current).then(
      (next) => id === asked.current && setView(next),
      (reason) => {
        console.error("[Admin] Users failed:", toBridgeError(reason).message);
        if (id === asked.current) setView({ rows: [], countText: "0 total accounts" });
      },
    );
  }, []);

  const onSearch = (text: string) => {
    setSearch(text);
    const id = ++asked.current;
    void admin.users(text).then((next) => id === asked.current && setView(next));
  };

  const closeMenu = useCallback(() => setMenu(null), []);
  const toggleMenu = (row: AdminUserRow, anchor: HTMLElement) =>
    setMenu((open) => (open && open.row.id === row.id ? null : { row, anchor }));

  const reportChange = (result: { notice: string | null; error: string | null; view: UsersView }) => {
    ++asked.current;
    setView(result.view);
    showNotice(result.notice ?? result.error ?? "");
  };

  const ban = async (row: AdminUserRow) => {
    setMenu(null);
    try {
      reportChange(await admin.setBanned(row.id, !row.banned, searchNow.current));
    } catch (reason) {
      showNotice(toBridgeError(reason).message);
    }
  };

  const askDelete = async (row: AdminUserRow) => {
    try {
      setConfirm({ row, question: await admin.deleteConfirmation(row.id) });
    } catch (reason) {
      showNotice(toBridgeError(reason).message);
    }
  };

  const remove = async (row: AdminUserRow) => {
    setConfirm(null);
    setMenu(null);
    try {
      reportChange(await admin.deleteUser(row.id, searchNow.current));
    } catch (reason) {
      showNotice(toBridgeError(reason).message);
    }
  };

  if (!view) return <p class="admin-loading">Loading…</p>;
  return (
    <section class="admin-screen" aria-labelledby="admin-users-title">
      <header class="admin-header">
        <h1 id="admin-users-title" class="admin-title">
          Users
        </h1>
        <p class="admin-subtitle" data-testid="admin-user-count">
          {view.countText}
        </p>
      </header>
      <input
        class="field-input admin-search"
        type="search"
        aria-label="Search users"
        placeholder="Search by name, email or username…"
        value={search}
        spellcheck={false}
        onInput={(event) => onSearch((event.currentTarget as HTMLInputElement).value)}
      />
      {view.rows.length === 0 ? (
        <p class="admin-empty">No users found</p>
      ) : (
        <ul class="admin-users card">
          {view.rows.map((row) => (
            <UserLine key={row.id} row={row} menuOpen={menu?.row.id === row.id} onMenu={(anchor) => toggleMenu(row, anchor)} />
          ))}
        </ul>
      )}
      {menu && (
        <UserMenu
          row={menu.row}
          anchor={menu.anchor}
          onBan={() => void ban(menu.row)}
          onReset={() => {
            setResetFor(menu.row);
            setMenu(null);
          }}
          onDelete={() => void askDelete(menu.row)}
          onClose={closeMenu}
        />
      )}
      {resetFor && (
        <ResetPasswordDialog
          row={resetFor}
          onCancel={() => setResetFor(null)}
          onDone={(text) => {
            setResetFor(null);
            showNotice(text);
          }}
        />
      )}
      {confirm && (
        <ConfirmDialog
          confirmation={confirm.question}
          class="is-sheet"
          onCancel={() => setConfirm(null)}
          onConfirm={() => void remove(confirm.row)}
        />
      )}
      {notice && (
        <div class="admin-notice" role="status" data-testid="admin-notice">
          {notice}
        </div>
      )}
    </section>
  );
}
