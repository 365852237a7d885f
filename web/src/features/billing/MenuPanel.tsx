import { ArrowLeft, Minus, Star } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent as KeyEvent, type MouseEvent, type RefObject } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { schedulePublish } from '../../shared/qrmenu';
import { useSession } from '../../shared/session';
import { useAction } from '../../shared/ui/action';
import { useToast } from '../../shared/ui/toast';
import { ItemPicker } from './ItemPicker';
import {
  cartQty,
  categoryBar,
  isSearching,
  itemAvailable,
  itemGroups,
  kNoHighlight,
  lastCartLine,
  moveHighlight,
  needsPicker,
  parseSearch,
  plainLine,
  rowLength,
  shownCategory,
  soleSize,
  stepCategory,
  tileBasePrice,
  typedAheadKey,
  visibleItems,
  type CategoryKey,
  type Highlight,
} from './menu';
import type { AddonGroup, CartLine } from './types';
import type { Addon, Category, Item, Variant } from '../../shared/records';
import './menu.css';

export interface MenuPanelProps {
  items: Item[];
  categories: Category[];
  groups: Map<number, AddonGroup>;
  cart: CartLine[];
  /** The bill takes no changes: the menu is shown, nothing of it goes into the cart or comes out. */
  locked: boolean;
  priceOf: (paise: number) => number;
  markupChip: string | null;
  searchRef: RefObject<HTMLInputElement | null>;
  /** Takes a chosen item into the cart (matching, selection and the area price of the price happen there). */
  onAdd: (item: Item, variant: Variant | null, addons: Addon[], qty: number) => void;
  onSetQty: (key: string, qty: number) => void;
  onSelectStep: (delta: 1 | -1) => void;
  onBumpSelected: (delta: 1 | -1) => void;
  onClearSelected: () => void;
  onBack: () => void;
  onSpecialChanged: (itemId: number, on: boolean) => void;
}

interface PickerState {
  item: Item;
  variant: Variant | null;
  qty: number;
  /** A fresh picker for every opening, even of the same item. */
  serial: number;
}

/** Keeps the focus in the search box when a tile or a category is pressed with the mouse. */
const keepFocus = (event: MouseEvent) => event.preventDefault();

/** The category bar and the menu column of the billing screen, with the item picker. */
export function MenuPanel(props: MenuPanelProps) {
  const { items, categories, groups, cart, locked, priceOf, markupChip, searchRef } = props;
  const t = useT();
  const toast = useToast();
  const run = useAction();
  const session = useSession();
  const canMarkSpecial = session.level('special') !== 'deny';

  const [category, setCategory] = useState<CategoryKey>('all');
  const [text, setText] = useState('');
  const [highlight, setHighlight] = useState<Highlight>(kNoHighlight);
  const [picker, setPicker] = useState<PickerState | null>(null);
  const grid = useRef<HTMLDivElement>(null);
  const marking = useRef(new Set<number>());
  // Set the moment a picker is asked for, before it is drawn: keys typed from
  // then on wait in `typedAhead` and go into the search box once it closes.
  const pickerOpen = useRef(false);
  const pickerSerial = useRef(0);
  const typedAhead = useRef<string[]>([]);

  const entries = useMemo(() => categoryBar(categories, items), [categories, items]);
  const selected = shownCategory(entries, category);
  const parsed = useMemo(() => parseSearch(text), [text]);
  const searching = isSearching(parsed);
  const visible = useMemo(
    () => visibleItems(items, { query: parsed.query, category: selected }),
    [items, parsed.query, selected],
  );
  const lit = visible.length > 0 ? Math.min(highlight.index, visible.length - 1) : -1;
  const showLit = lit >= 0 && (highlight.keyboard || searching);

  useEffect(() => {
    if (!highlight.keyboard || lit < 0) return;
    const tile = grid.current?.querySelectorAll<HTMLElement>('[data-menu-tile]')[lit];
    tile?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [highlight, lit]);

  const changeText = (value: string) => {
    setText(value);
    setHighlight(kNoHighlight);
  };

  const choose = (key: CategoryKey) => {
    setCategory(key);
    changeText('');
  };

  const focusSearch = () => searchRef.current?.focus();

  const showPicker = (item: Item, variant: Variant | null, qty: number) => {
    pickerOpen.current = true;
    pickerSerial.current += 1;
    setPicker({ item, variant, qty, serial: pickerSerial.current });
  };

  /**
   * Unavailable items are ignored; an item with something to choose goes
   * through the picker; one with a single size goes in with it.
   */
  const addFromMenu = (item: Item, qty: number): boolean => {
    if (locked || !itemAvailable(item)) return false;
    if (needsPicker(item, groups)) showPicker(item, soleSize(item), qty);
    else props.onAdd(item, soleSize(item), [], qty);
    return true;
  };

  const openPicker = (item: Item) => {
    if (!locked && itemAvailable(item)) showPicker(item, null, 1);
  };

  /** Keeps a key typed while the picker is open or opening; Backspace takes back the last character kept. */
  const typeAhead = (event: { key: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean }): boolean => {
    const key = typedAheadKey(event);
    if (key === null) return false;
    const kept = typedAhead.current;
    if (key !== 'Backspace') kept.push(key);
    else if (kept.length > 0 && kept[kept.length - 1] !== 'Enter') kept.pop();
    return true;
  };

  /**
   * Types the kept keys into the search box as if they came now: characters
   * join the text, Enter adds the first match. Should that open a picker
   * again, the keys after it wait for that one.
   */
  const playTypedAhead = () => {
    const keys = typedAhead.current;
    typedAhead.current = [];
    let now = text;
    for (let at = 0; at < keys.length; at++) {
      const key = keys[at];
      if (key !== 'Enter') {
        now += key;
        continue;
      }
      const typed = parseSearch(now);
      const first = isSearching(typed) ? visibleItems(items, { query: typed.query, category: selected })[0] : undefined;
      if (!first || !addFromMenu(first, typed.qty)) continue;
      now = '';
      if (pickerOpen.current) {
        typedAhead.current = keys.slice(at + 1);
        break;
      }
    }
    if (now !== text) changeText(now);
  };

  const closePicker = () => {
    setPicker(null);
    pickerOpen.current = false;
    focusSearch();
    playTypedAhead();
  };

  const toggleSpecial = async (item: Item) => {
    if (marking.current.has(item.id)) return;
    marking.current.add(item.id);
    const on = !item.isSpecial;
    const done = await run(async () => {
      await api.setSpecial(item.id, on);
      return true;
    });
    marking.current.delete(item.id);
    if (!done) return;
    schedulePublish();
    props.onSpecialChanged(item.id, on);
    toast(on ? t("{name} is Today's Special", { name: item.name }) : t("{name} removed from Today's Special", { name: item.name }));
  };

  const tileTops = () =>
    [...(grid.current?.querySelectorAll<HTMLElement>('[data-menu-tile]') ?? [])].map((tile) => tile.getBoundingClientRect().top);

  const onSearchKey = (event: KeyEvent<HTMLInputElement>) => {
    if (pickerOpen.current) {
      // The picker is on its way: these keys are meant for after it.
      if (typeAhead(event)) event.preventDefault();
      return;
    }
    const { key } = event;
    const plainKey = !event.ctrlKey && !event.metaKey && !event.altKey;
    const empty = text === '';

    if (key === 'ArrowDown' || key === 'ArrowUp') {
      // The billing screen walks its own tiles from here; the shell must not take the focus away.
      event.stopPropagation();
      event.preventDefault();
      const delta = key === 'ArrowDown' ? 1 : -1;
      if (event.altKey) {
        props.onSelectStep(delta);
        return;
      }
      if (event.ctrlKey || event.metaKey) return;
      const row = rowLength(tileTops());
      setHighlight((now) => moveHighlight(now, delta * row, visible.length, searching));
      return;
    }
    if ((key === 'ArrowRight' || key === 'ArrowLeft') && plainKey && (empty || highlight.keyboard) && visible.length > 0) {
      event.preventDefault();
      setHighlight((now) => moveHighlight(now, key === 'ArrowRight' ? 1 : -1, visible.length, searching));
      return;
    }
    if (key === 'Enter' && plainKey) {
      event.preventDefault();
      if (!(searching || highlight.keyboard) || visible.length === 0) return;
      const item = visible[lit] ?? visible[0];
      if (addFromMenu(item, parsed.qty) && !empty) changeText('');
      return;
    }
    if (key === 'PageDown' || key === 'PageUp') {
      event.preventDefault();
      choose(stepCategory(entries, selected, key === 'PageDown' ? 1 : -1));
      return;
    }
    if (key === 'Escape') {
      event.preventDefault();
      if (!empty) changeText('');
      else if (highlight.keyboard) setHighlight(kNoHighlight);
      else props.onBack();
      return;
    }
    if (!empty || !plainKey) return;
    if (key === '?') {
      event.preventDefault();
      window.dispatchEvent(new KeyboardEvent('keydown', { key: '/', code: 'Slash', ctrlKey: true, bubbles: true, cancelable: true }));
    } else if (key === '+' || key === '=' || key === '-') {
      event.preventDefault();
      props.onBumpSelected(key === '-' ? -1 : 1);
    } else if (key === 'Delete') {
      event.preventDefault();
      props.onClearSelected();
    }
  };

  const pickerGroups = useMemo(() => (picker ? itemGroups(picker.item, groups) : []), [picker, groups]);

  return (
    <div className="bill-menu-side">
      <nav className="bill-menu-bar" aria-label={t('Menu categories')}>
        {entries.map((entry) => {
          const on = !searching && entry.key === selected;
          return (
            <button
              key={String(entry.key)}
              type="button"
              tabIndex={-1}
              className={on ? 'bill-menu-bar-entry bill-menu-bar-entry-on' : 'bill-menu-bar-entry'}
              aria-pressed={on}
              onMouseDown={keepFocus}
              onClick={() => choose(entry.key)}
            >
              {entry.key === 'special' ? (
                <>
                  <Star size={15} className="bill-menu-star" aria-hidden />
                  <span className="bill-menu-bar-name">{t("Today's Special")}</span>
                  <span className="bill-menu-bar-count">{entry.count}</span>
                </>
              ) : (
                <span className="bill-menu-bar-name">{entry.key === 'all' ? t('All Items') : entry.name}</span>
              )}
            </button>
          );
        })}
      </nav>

      <section className="bill-menu-main">
        <div className="bill-menu-top">
          <button
            type="button"
            className="bill-menu-back"
            title={t('Back to tables (cart is saved)')}
            aria-label={t('Back to tables (cart is saved)')}
            onClick={props.onBack}
          >
            <ArrowLeft size={20} />
          </button>
          <input
            ref={searchRef}
            data-search=""
            className="input bill-menu-search"
            aria-label={t('Search the menu')}
            placeholder={t('Type item name or code · 3*pan adds 3 · arrows + Enter')}
            value={text}
            spellCheck={false}
            autoComplete="off"
            onChange={(event) => changeText(event.target.value)}
            onKeyDown={onSearchKey}
          />
          {markupChip ? <span className="bill-menu-chip">{markupChip}</span> : null}
        </div>

        {/* A closed bill's menu holds no control the keyboard reaches, so the list itself takes the focus to scroll. */}
        <div
          className="bill-menu-scroll"
          tabIndex={locked ? 0 : undefined}
          role={locked ? 'region' : undefined}
          aria-label={locked ? t('Menu items') : undefined}
        >
          {parsed.prefixed ? (
            <div className="bill-menu-adding">
              <span className="bill-menu-chip bill-menu-chip-strong">{t('Adding {n} at once', { n: parsed.qty })}</span>
            </div>
          ) : null}
          {visible.length === 0 ? <div className="bill-menu-empty">{t('No items found')}</div> : null}
          <div ref={grid} className="bill-menu-grid">
            {visible.map((item, index) => (
              <MenuTile
                key={item.id}
                item={item}
                cart={cart}
                priceOf={priceOf}
                lit={showLit && index === lit}
                locked={locked}
                canMarkSpecial={canMarkSpecial}
                onPress={() => openPicker(item)}
                onMark={() => void toggleSpecial(item)}
                onSetQty={props.onSetQty}
              />
            ))}
          </div>
        </div>
      </section>

      {picker ? (
        <ItemPicker
          key={picker.serial}
          item={picker.item}
          groups={pickerGroups}
          variant={picker.variant}
          initialQty={picker.qty}
          inCart={plainLine(picker.item, cart)}
          priceOf={priceOf}
          onAdd={props.onAdd}
          onSetQty={props.onSetQty}
          onClose={closePicker}
          onTypeAhead={typeAhead}
        />
      ) : null}
    </div>
  );
}

function MenuTile({
  item,
  cart,
  priceOf,
  lit,
  locked,
  canMarkSpecial,
  onPress,
  onMark,
  onSetQty,
}: {
  item: Item;
  cart: CartLine[];
  priceOf: (paise: number) => number;
  lit: boolean;
  locked: boolean;
  canMarkSpecial: boolean;
  onPress: () => void;
  onMark: () => void;
  onSetQty: (key: string, qty: number) => void;
}) {
  const t = useT();
  const available = itemAvailable(item);
  const inCart = cartQty(item.id, cart);
  const base = tileBasePrice(item);
  const price = formatMoney(priceOf(base.paise));

  let corner = null;
  if (inCart > 0) {
    const label = inCart === 1 ? t('Remove from cart') : t('Remove one');
    const name = inCart === 1 ? t('Remove {name}', { name: item.name }) : t('One less {name}', { name: item.name });
    corner = (
      <button
        type="button"
        tabIndex={-1}
        className="bill-menu-tile-minus"
        title={label}
        aria-label={name}
        disabled={locked}
        onMouseDown={keepFocus}
        onClick={() => {
          const line = lastCartLine(item.id, cart);
          if (line) onSetQty(line.key, line.qty - 1);
        }}
      >
        <Minus size={14} />
      </button>
    );
  } else {
    const note = !available
      ? t('Out of stock')
      : item.variants.length > 0
        ? t('{n} {n|size|sizes}', { n: item.variants.length })
        : item.addonGroupIds.length > 0
          ? t('+ add-ons')
          : item.shortCode;
    if (note) corner = <span className={available ? 'bill-menu-tile-note' : 'bill-menu-tile-note bill-menu-tile-out'}>{note}</span>;
  }

  const classes = ['bill-menu-tile', item.isVeg ? 'bill-menu-tile-veg' : 'bill-menu-tile-nonveg'];
  if (!available) classes.push('bill-menu-tile-off');
  if (lit) classes.push('bill-menu-tile-lit');

  return (
    <div
      className={classes.join(' ')}
      data-menu-tile=""
      title={canMarkSpecial ? t("Right-click to mark as Today's Special") : undefined}
      onContextMenu={(event) => {
        if (!canMarkSpecial) return;
        event.preventDefault();
        onMark();
      }}
    >
      <button type="button" tabIndex={-1} className="bill-menu-tile-main" disabled={!available || locked} onMouseDown={keepFocus} onClick={onPress}>
        <span className="bill-menu-tile-name">
          {item.isSpecial ? <Star size={13} className="bill-menu-star" aria-hidden /> : null}
          {item.name}
        </span>
        <span className="bill-menu-tile-price">{base.from ? t('from {price}', { price }) : price}</span>
      </button>
      {corner ? <div className="bill-menu-tile-corner">{corner}</div> : null}
      {inCart > 0 ? <span className="bill-menu-tile-badge">{inCart}</span> : null}
    </div>
  );
}
