import { Minus, Plus } from 'lucide-react';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { lineLabel } from '../../shared/orders';
import { Dialog } from '../../shared/ui/Dialog';
import { topmostModal } from '../../shared/ui/dialogKeys';
import { useLatest } from '../../shared/useLatest';
import { Button } from '../../shared/ui/controls';
import {
  addonsReady,
  chosenAddons,
  clampQty,
  lowestQty,
  numberedAddons,
  pickerMode,
  qtyText,
  qtyValue,
  requiredTicks,
  stepQty,
  toggleAddon,
  type Ticks,
} from './menu';
import type { AddonGroup, CartLine } from './types';
import type { Addon, Item, Variant } from '../../shared/records';

const kQuickQty = [2, 3, 5, 10];

/** A mouse press leaves the focus where it is, so that Enter still confirms instead of pressing the button again. */
const keepFocus = (event: MouseEvent) => event.preventDefault();

export interface ItemPickerProps {
  item: Item;
  /** The item's groups that offer add-ons, each with its available add-ons. */
  groups: AddonGroup[];
  variant: Variant | null;
  initialQty: number;
  /** The item's plain line, set directly instead of adding another. */
  inCart: CartLine | null;
  priceOf: (paise: number) => number;
  onAdd: (item: Item, variant: Variant | null, addons: Addon[], qty: number) => void;
  onSetQty: (key: string, qty: number) => void;
  /** Closes the picker, whether or not something was taken. */
  onClose: () => void;
  /** Hands on a key the picker has no use for; answers true when it is kept for the search box. */
  onTypeAhead: (event: KeyboardEvent) => boolean;
}

/** Asks for the quantity, the size and the add-ons before an item goes into the cart. */
export function ItemPicker({
  item,
  groups,
  variant: preset,
  initialQty,
  inCart,
  priceOf,
  onAdd,
  onSetQty,
  onClose,
  onTypeAhead,
}: ItemPickerProps) {
  const t = useT();
  const [variant, setVariant] = useState<Variant | null>(preset);
  const [text, setText] = useState(() => String(inCart ? inCart.qty : clampQty(initialQty, 1)));
  const [ticked, setTicked] = useState<Ticks>([]);
  const body = useRef<HTMLDivElement>(null);
  const qtyField = useRef<HTMLInputElement>(null);

  const mode = pickerMode(item, groups, variant);
  const qty = qtyValue(text);
  const inCartQty = inCart ? inCart.qty : null;
  const lowest = lowestQty(inCart !== null);
  const numbered = useMemo(() => numberedAddons(groups), [groups]);
  const ready = addonsReady(groups, ticked);

  // The item goes in before the picker closes: what was typed meanwhile follows it.
  const take = (chosen: Variant | null, addons: Addon[]) => {
    if (qty === 0 && !inCart) return;
    if (inCart) onSetQty(inCart.key, qty);
    else if (qty > 0) onAdd(item, chosen, addons, qty);
    onClose();
  };

  const pickVariant = (picked: Variant) => {
    if (!picked.available) return;
    if (groups.length > 0) setVariant(picked);
    else take(picked, []);
  };

  // Plain mode types into the quantity field; the other modes keep the focus
  // off buttons and fields so that the digits pick and Enter adds.
  useLayoutEffect(() => {
    if (mode === 'plain') {
      qtyField.current?.focus();
      qtyField.current?.select();
    } else {
      body.current?.focus();
    }
  }, [mode]);

  const latest = useLatest({ mode, pickVariant, numbered, text, inCart, onTypeAhead });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const box = body.current?.closest('[data-modal]');
      if (!box || topmostModal(document) !== box) return;
      if (event.ctrlKey || event.metaKey) return;
      const now = latest.current;
      if (event.key === '+' || event.key === '=' || event.key === '-') {
        event.preventDefault();
        const delta = event.key === '-' ? -1 : 1;
        setText(String(stepQty(qtyValue(now.text), delta, now.inCart !== null)));
        return;
      }
      if (event.altKey) return;
      const active = document.activeElement;
      // By key position, so the digits work the same on a Marathi layout.
      const digit = /^(?:Digit|Numpad)([1-9])$/.exec(event.code);
      if (now.mode === 'plain' || active === qtyField.current || !digit) {
        // What the quantity field or a focused button takes stays with them;
        // any other key (the next dish typed on, say) waits for the search box.
        const forField = active === qtyField.current && /^(?:\d|Backspace)$/.test(event.key);
        const forButton = active instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ');
        if (!event.defaultPrevented && !forField && !forButton && now.onTypeAhead(event)) event.preventDefault();
        return;
      }
      event.preventDefault();
      const n = Number(digit[1]);
      if (now.mode === 'variant') {
        const picked = item.variants[n - 1];
        if (picked) now.pickVariant(picked);
      } else {
        const entry = now.numbered[n - 1];
        if (entry) setTicked((list) => toggleAddon(list, entry.group, entry.addon));
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [item, latest]);

  const title = lineLabel({ name: item.name, variantName: variant?.name ?? '' });

  let footer = null;
  if (mode === 'plain') {
    const label = inCart
      ? qty === 0
        ? t('Remove from cart')
        : t('Set to {n}', { n: qty })
      : t('Add {n} · {amount}', { n: qty, amount: formatMoney(priceOf(item.price) * qty) });
    const disabled = qty === inCartQty || (!inCart && qty === 0);
    footer = (
      <Button variant="primary" disabled={disabled} onClick={() => take(null, [])}>
        {label}
      </Button>
    );
  } else if (mode === 'addons') {
    footer = (
      <>
        <Button onClick={() => take(variant, [])}>{t('No add-ons')}</Button>
        <Button variant="primary" disabled={!ready} onClick={() => take(variant, chosenAddons(groups, ticked))}>
          {t('Add item')}
        </Button>
      </>
    );
  }

  const hint =
    mode === 'plain'
      ? t('Type a number or use + / − · Enter to confirm · Esc to close')
      : mode === 'variant'
        ? t('{n|Press 1|Press 1–{n}} to pick quickly · Esc to close', { n: Math.min(item.variants.length, 9) })
        : t('Press 1–9 to tick add-ons · Enter to add');

  return (
    <Dialog title={title} onClose={onClose} footer={footer} width="medium">
      <div ref={body} className="bill-picker" tabIndex={-1}>
        <div className="picker-qty">
          <div className="bill-picker-qty-head">
            <span className="bill-picker-qty-label">{t('Quantity')}</span>
            {inCartQty !== null ? <span className="bill-picker-in-cart">{t('In cart: {n}', { n: inCartQty })}</span> : null}
          </div>
          <div className="bill-picker-qty-row">
            <button
              type="button"
              className="bill-picker-step"
              onMouseDown={keepFocus}
              title={t('Less')}
              aria-label={t('Less')}
              disabled={qty <= lowest}
              onClick={() => setText(String(stepQty(qty, -1, inCart !== null)))}
            >
              <Minus size={18} />
            </button>
            <input
              ref={qtyField}
              className="input bill-picker-qty-input"
              inputMode="numeric"
              aria-label={t('Quantity')}
              value={text}
              onChange={(event) => setText(qtyText(event.target.value))}
              onKeyDown={(event) => {
                if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
                event.preventDefault();
                setText(String(stepQty(qty, event.key === 'ArrowUp' ? 1 : -1, inCart !== null)));
              }}
            />
            <button
              type="button"
              className="bill-picker-step"
              onMouseDown={keepFocus}
              title={t('More')}
              aria-label={t('More')}
              disabled={qty >= 999}
              onClick={() => setText(String(stepQty(qty, 1, inCart !== null)))}
            >
              <Plus size={18} />
            </button>
            {kQuickQty.map((n) => (
              <button key={n} type="button" className="bill-picker-quick" onMouseDown={keepFocus} onClick={() => setText(String(n))}>
                {n}
              </button>
            ))}
          </div>
        </div>

        {mode === 'variant' ? (
          <div className="bill-picker-variants">
            {item.variants.map((v, i) => (
              <button
                key={v.id}
                type="button"
                className="bill-picker-variant"
                onMouseDown={keepFocus}
                disabled={!v.available}
                onClick={() => pickVariant(v)}
              >
                {i < 9 ? <span className="bill-picker-number">{i + 1}</span> : null}
                <span className="bill-picker-variant-name">{v.name}</span>
                <span className="bill-picker-variant-price">{v.available ? formatMoney(priceOf(v.price)) : t('Out of stock')}</span>
              </button>
            ))}
          </div>
        ) : null}

        {mode === 'addons'
          ? groups.map((group) => {
              const need = requiredTicks(group);
              const rule = need > 0 ? t('pick at least {n}', { n: need }) : t('optional');
              return (
                <div key={group.id} className="picker-group">
                  <div className="bill-picker-group-head">
                    <span className="bill-picker-group-name">{group.name}</span>
                    <span className="bill-picker-group-rule">
                      {group.maxSelect > 0 ? `${rule} · ${t('max {n}', { n: group.maxSelect })}` : rule}
                    </span>
                  </div>
                  <div className="bill-picker-addons">
                    {group.addons.map((addon) => {
                      const on = ticked.includes(addon.id);
                      const number = numbered.findIndex((entry) => entry.addon.id === addon.id);
                      return (
                        <button
                          key={addon.id}
                          type="button"
                          aria-pressed={on}
                          className={on ? 'bill-picker-addon bill-picker-addon-on' : 'bill-picker-addon'}
                          onMouseDown={keepFocus}
                          onClick={() => setTicked((list) => toggleAddon(list, group, addon))}
                        >
                          {number >= 0 ? <span className="bill-picker-number">{number + 1}</span> : null}
                          <span>{addon.name}</span>
                          <span className="bill-picker-addon-price">+{formatMoney(addon.price)}</span>
                        </button>
                      );
                    })}
                  </div>
                </div>
              );
            })
          : null}

        <p className="bill-picker-hint">{hint}</p>
      </div>
    </Dialog>
  );
}
