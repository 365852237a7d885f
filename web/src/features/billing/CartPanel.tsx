// The cart: one row per line, with its quantity controls and kitchen note.
import { Check, MessageSquarePlus, MessageSquareText, Minus, Plus, X } from 'lucide-react';
import { useEffect, useId, useRef } from 'react';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { addonText, lineLabel, unitPrice } from '../../shared/orders';
import { kMaxQty } from './model';
import type { CartLine } from './types';

export interface CartListProps {
  cart: CartLine[];
  /** Key of the highlighted line (already resolved to the last line when none is chosen). */
  selectedKey: string | null;
  kotOn: boolean;
  /** The bill takes no changes: its lines are shown, none of their controls works. */
  locked: boolean;
  onSelect: (key: string) => void;
  onSetQty: (key: string, qty: number) => void;
  onNote: (key: string) => void;
}

/** What a typed quantity means: digits only, at most 999, empty is 0 (which removes the line). */
export function typedQty(text: string): number {
  const digits = text.replace(/\D/g, '');
  return digits === '' ? 0 : Math.min(Number(digits), kMaxQty);
}

/** The cart and its highlighted line as they stood at one moment. */
export interface CartView {
  cart: readonly CartLine[];
  selectedKey: string | null;
}

/**
 * The line to bring into view once the cart went from `before` to `after`:
 * the line added or changed (the highlighted one when several were), else the
 * line newly highlighted while the lines stayed as they were; null when the
 * cart was empty before (an order just opened starts at its top) or nothing
 * calls for a move, as when a line was taken off.
 */
export function lineToShow(before: CartView, after: CartView): string | null {
  if (before.cart.length === 0) return null;
  const was = new Map(before.cart.map((line) => [line.key, line]));
  const changed = after.cart
    .filter((line) => {
      const old = was.get(line.key);
      return !old || old.qty !== line.qty || old.note !== line.note;
    })
    .map((line) => line.key);
  if (changed.length > 0) return changed.includes(after.selectedKey ?? '') ? after.selectedKey : changed[changed.length - 1];
  const sameLines = before.cart.length === after.cart.length;
  return sameLines && after.selectedKey !== before.selectedKey ? after.selectedKey : null;
}

/**
 * Scrolls `box` the least that shows the whole of `line`. Only the cart's own
 * list moves: `scrollIntoView` would scroll every ancestor that can, the
 * screen's layout included.
 */
function scrollToShow(box: HTMLElement, line: HTMLElement) {
  const room = box.getBoundingClientRect();
  const shown = line.getBoundingClientRect();
  if (shown.top < room.top) box.scrollTop -= room.top - shown.top;
  else if (shown.bottom > room.bottom) box.scrollTop += Math.min(shown.bottom - room.bottom, shown.top - room.top);
}

export function CartList({ cart, selectedKey, kotOn, locked, onSelect, onSetQty, onNote }: CartListProps) {
  const t = useT();
  const linesRef = useRef<HTMLDivElement>(null);
  // A dish added or changed from the menu, the keys or a phone would otherwise land out of sight.
  const shownRef = useRef<CartView>({ cart, selectedKey });
  useEffect(() => {
    const key = lineToShow(shownRef.current, { cart, selectedKey });
    shownRef.current = { cart, selectedKey };
    const box = linesRef.current;
    const line = key === null ? null : [...(box?.querySelectorAll<HTMLElement>('[data-line]') ?? [])].find((row) => row.dataset.line === key);
    if (box && line) scrollToShow(box, line);
  }, [cart, selectedKey]);
  return (
    <div className="bill-cart">
      <div className="bill-cart-head">
        <span>{t('Item')}</span>
        <span className="bill-cart-head-qty">{t('Qty')}</span>
        <span className="bill-cart-head-price">{t('Price')}</span>
      </div>
      <div className="bill-cart-lines" ref={linesRef}>
        {cart.length === 0 ? (
          <div className="bill-cart-empty">{t('Click items to add them')}</div>
        ) : (
          cart.map((line) => (
            <CartRow
              key={line.key}
              line={line}
              sent={kotOn && line.kotQty > 0 && line.kotQty === line.qty}
              selected={cart.length > 1 && line.key === selectedKey}
              locked={locked}
              onSelect={onSelect}
              onSetQty={onSetQty}
              onNote={onNote}
            />
          ))
        )}
      </div>
    </div>
  );
}

interface CartRowProps {
  line: CartLine;
  /** Every portion of the line is with the kitchen. */
  sent: boolean;
  selected: boolean;
  locked: boolean;
  onSelect: (key: string) => void;
  onSetQty: (key: string, qty: number) => void;
  onNote: (key: string) => void;
}

// A line keeps to one row of controls however long its dish's name: the note is
// a button on the quantity's row, and a note written reads under the name. A
// restaurant's names run long, so the name keeps to two lines and the note to
// one; the whole of both is the tooltip, the controls' names and the note dialog.
function CartRow({ line, sent, selected, locked, onSelect, onSetQty, onNote }: CartRowProps) {
  const t = useT();
  const noteId = useId();
  const addonSum = line.addons.reduce((sum, addon) => sum + addon.price, 0);
  const name = lineLabel(line);
  const noteFor = t('Note for {name}', { name });
  return (
    <div className={selected ? 'bill-cart-line bill-cart-line-on' : 'bill-cart-line'} data-line={line.key} onClick={() => onSelect(line.key)}>
      <button
        type="button"
        className="bill-cart-remove"
        title={t('Remove')}
        aria-label={t('Remove {name}', { name })}
        disabled={locked}
        onClick={(event) => {
          event.stopPropagation();
          onSetQty(line.key, 0);
        }}
      >
        <X size={14} />
      </button>
      <div className="bill-cart-item" title={line.note ? `${name}\n${line.note}` : name}>
        <div className="bill-cart-label">
          {sent ? <Check size={14} className="bill-cart-sent" aria-hidden /> : null}
          <span className="bill-cart-name">{line.name}</span>
          {line.variantName ? <span className="bill-cart-size">({line.variantName})</span> : null}
        </div>
        {line.addons.length > 0 ? (
          <div className="bill-cart-addons">
            {addonText(line.addons)} (+{formatMoney(addonSum, false)})
          </div>
        ) : null}
        {line.note ? (
          <div id={noteId} className="bill-cart-note-text">
            {line.note}
          </div>
        ) : null}
      </div>
      <button
        type="button"
        className={line.note ? 'bill-cart-note bill-cart-note-set' : 'bill-cart-note'}
        title={noteFor}
        aria-label={noteFor}
        aria-describedby={line.note ? noteId : undefined}
        disabled={locked}
        onClick={(event) => {
          event.stopPropagation();
          onNote(line.key);
        }}
      >
        {line.note ? <MessageSquareText size={18} /> : <MessageSquarePlus size={18} />}
      </button>
      <div className="bill-cart-qty" onClick={(event) => event.stopPropagation()}>
        <button
          type="button"
          className="bill-qty-btn"
          aria-label={t('One less {name}', { name })}
          disabled={locked}
          onClick={() => onSetQty(line.key, line.qty - 1)}
        >
          <Minus size={14} />
        </button>
        <input
          className="bill-qty-input"
          inputMode="numeric"
          aria-label={t('Quantity of {name}', { name })}
          value={String(line.qty)}
          readOnly={locked}
          onFocus={() => onSelect(line.key)}
          onChange={(event) => onSetQty(line.key, typedQty(event.target.value))}
        />
        <button
          type="button"
          className="bill-qty-btn"
          aria-label={t('One more {name}', { name })}
          disabled={locked}
          onClick={() => onSetQty(line.key, line.qty + 1)}
        >
          <Plus size={14} />
        </button>
      </div>
      <div className="bill-cart-amount">{formatMoney(unitPrice(line) * line.qty, false)}</div>
    </div>
  );
}
