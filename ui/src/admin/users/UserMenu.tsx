// The options of one account, under its button. Pressing that button again,
// anywhere outside or Escape closes it.
import type { VNode } from "preact";
import { createPortal } from "preact/compat";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { AdminUserRow } from "../../bridge";
import { BanIcon, CheckIcon, CloseIcon, KeyIcon } from "../../common/icons";
import { placeMenu } from "../menuPlacement";

export interface UserMenuProps {
  row: AdminUserRow;
  anchor: HTMLElement;
  onBan(): void;
  onReset(): void;
  onDelete(): void;
  onClose(): void;
}

export function UserMenu({ row, anchor, onBan, onReset, onDelete, onClose }: UserMenuProps): VNode {
  const menu = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);

  useLayoutEffect(() => {
    const measure = () => {
      if (!menu.current) return;
      const box = anchor.getBoundingClientRect();
      setPlace(
        placeMenu(
          box,
          { width: menu.current.offsetWidth, height: menu.current.offsetHeight },
          { width: window.innerWidth, height: window.innerHeight },
        ),
      );
    };
    measure();
    window.addEventListener("resize", measure);
    // Scrolling the list moves the button away from the menu.
    window.addEventListener("scroll", onClose, true);
    return () => {
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", onClose, true);
    };
  }, [anchor, onClose]);

  useEffect(() => {
    menu.current?.querySelector<HTMLElement>("button")?.focus();
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      // The menu's own button toggles it itself.
      if (menu.current?.contains(target) || anchor.contains(target)) return;
      onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      onClose();
      anchor.focus();
    };
    document.addEventListener("mousedown", onPress, true);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      document.removeEventListener("keydown", onKey);
    };
  }, [anchor, onClose]);

  return createPortal(
    <div
      ref={menu}
      class="admin-menu"
      role="menu"
      aria-label={`Options for ${row.name}`}
      data-testid="admin-user-menu"
      style={place ? { top: `${place.top}px`, left: `${place.left}px` } : { visibility: "hidden", top: 0, left: 0 }}
    >
      <div class="admin-menu-who">
        <span class="admin-menu-name">{row.name}</span>
        {row.tag && <span class="admin-menu-tag">{row.tag}</span>}
        {row.email && <span class="admin-menu-email">{row.email}</span>}
      </div>
      <button type="button" role="menuitem" class="admin-menu-item" onClick={onBan}>
        {row.banned ? <CheckIcon size={16} /> : <BanIcon size={16} />}
        <span>{row.banned ? "Unban user" : "Ban user"}</span>
      </button>
      <button type="button" role="menuitem" class="admin-menu-item" onClick={onReset}>
        <KeyIcon size={16} />
        <span>Reset password</span>
      </button>
      <button type="button" role="menuitem" class="admin-menu-item is-danger" onClick={onDelete}>
        <CloseIcon size={16} />
        <span>Delete user</span>
      </button>
    </div>,
    document.body,
  );
}
