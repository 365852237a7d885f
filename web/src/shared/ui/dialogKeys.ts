// Keyboard and focus rules of the dialog frame, on plain DOM elements so that
// they can be checked without React.

const kFocusable = 'button, a[href], input:not([type="hidden"]), select, textarea, [tabindex]';
const kFields = 'input:not([type="hidden"]), select, textarea';
/** Marks the frame's close button: Tab reaches it, but a dialog does not open on it. */
export const kCloseMark = 'data-dialog-close';

/** Drawn elements have boxes; display:none ones (and their children) have none. */
export function isVisible(element: Element): boolean {
  return element.getClientRects().length > 0;
}

function enabled(element: Element): boolean {
  return !element.matches(':disabled');
}

/** What Tab may reach inside a dialog, in document order. */
export function focusableIn(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(kFocusable)].filter(
    (el) => el.getAttribute('tabindex') !== '-1' && enabled(el) && isVisible(el),
  );
}

/** The dialog that reacts to keys: the last one in the document. */
export function topmostModal(doc: Document): Element | null {
  const modals = doc.querySelectorAll('[data-modal]');
  return modals.length ? modals[modals.length - 1] : null;
}

function isButtonLike(element: Element | null): boolean {
  return !!element && (element.matches('textarea, button, select, a') || element.getAttribute('role') === 'button');
}

/** The element that gets the focus when a dialog opens. */
export function initialFocus(dialog: Element): HTMLElement | null {
  const field = [...dialog.querySelectorAll<HTMLElement>(kFields)].find((el) => enabled(el) && isVisible(el));
  if (field) return field;
  const primary = [...dialog.querySelectorAll<HTMLElement>('[data-primary]')].find(enabled);
  if (primary) return primary;
  const focusable = focusableIn(dialog);
  return focusable.find((el) => !el.hasAttribute(kCloseMark)) ?? focusable[0] ?? null;
}

export interface DialogKey {
  key: string;
  shiftKey: boolean;
  defaultPrevented: boolean;
  preventDefault(): void;
}

/**
 * Applies one key to a dialog: Escape closes, Enter presses the default
 * (last enabled primary) button, arrows walk the buttons, Tab stays inside.
 */
export function handleDialogKey(dialog: HTMLElement, event: DialogKey, onClose: () => void): void {
  const doc = dialog.ownerDocument;
  const active = doc.activeElement as HTMLElement | null;
  const inside = !!active && dialog.contains(active);

  if (event.key === 'Escape') {
    event.preventDefault();
    onClose();
    return;
  }

  if (event.key === 'Enter') {
    if (event.defaultPrevented || event.shiftKey || (inside && isButtonLike(active))) return;
    const primaries = [...dialog.querySelectorAll<HTMLElement>('[data-primary]')].filter(enabled);
    const primary = primaries[primaries.length - 1];
    if (primary) {
      event.preventDefault();
      primary.click();
    }
    return;
  }

  if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && inside && active?.tagName === 'BUTTON') {
    const buttons = focusableIn(dialog).filter((el) => el.tagName === 'BUTTON');
    const at = buttons.indexOf(active);
    const next = buttons[at + (event.key === 'ArrowDown' ? 1 : -1)];
    event.preventDefault();
    if (at >= 0 && next) next.focus();
    return;
  }

  if (event.key === 'Tab') {
    const list = focusableIn(dialog);
    if (list.length === 0) {
      event.preventDefault();
      return;
    }
    const first = list[0];
    const last = list[list.length - 1];
    if (!inside) {
      event.preventDefault();
      first.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    } else if (event.shiftKey && active === first) {
      event.preventDefault();
      last.focus();
    }
  }
}
