import type { KeyboardEvent } from "react";
import { isActivationKey, menuKeyTarget } from "./roving-focus";

/**
 * Props that make a non-button element (a row, a card, a name) a control the keyboard reaches
 * with Tab and activates with Enter or Space. Keys pressed in the controls inside it are theirs.
 */
export function pressableProps(onPress: () => void, role: "button" | "option" | "listitem" = "button") {
  return {
    role,
    tabIndex: 0,
    onKeyDown: (event: KeyboardEvent<HTMLElement>) => {
      if (event.target !== event.currentTarget || !isActivationKey(event.key)) return;
      event.preventDefault();
      onPress();
    },
  };
}

/**
 * Moves the focus among the elements matching `selector` in the same list as the one the key
 * was pressed on (arrow keys, Home and End). Answers whether it did.
 */
export function moveFocusInList(
  event: KeyboardEvent<HTMLElement>,
  selector: string,
  orientation: "vertical" | "horizontal" = "vertical",
): boolean {
  if (event.target !== event.currentTarget || event.altKey || event.ctrlKey || event.metaKey) return false;
  const list = event.currentTarget.parentElement;
  if (!list) return false;
  const items = [...list.querySelectorAll<HTMLElement>(`:scope > ${selector}`)];
  const next = menuKeyTarget(event.key, items.indexOf(event.currentTarget), items.length, orientation);
  if (next === null) return false;
  event.preventDefault();
  items[next]?.focus();
  return true;
}
