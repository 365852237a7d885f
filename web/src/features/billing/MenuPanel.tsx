import { ArrowLeft, Minus, Star } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent as KeyEvent, type MouseEvent, type RefObject } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import type { Addon, Category, Item, Variant } from '../../shared/orders';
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
  stepCategory,
  tileBasePrice,
  visibleItems,
  type CategoryKey,
  type Highlight,
} from './menu';
import type { AddonGroup, CartLine } from './types';
import './menu.css';

export interface MenuPanelProps {
  items: Item[];
  categories: Category[];
  groups: Map<number, AddonGroup>;
  cart: CartLine[];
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
}

/** Keeps the focus in the search box when a tile or a category is pressed with the mouse. */
const keepFocus = (event: MouseEvent) => event.preventDefault();

/** The category bar and the menu column of the billing screen, with the item picker. */
export function MenuPanel(props: MenuPanelProps) {
  const { items, categories, groups, cart, priceOf, markupChip, searchRef } = props;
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

  /** Unavailable items are ignored; an item with something to choose goes through the picker. */
  const addFromMenu = (item: Item, qty: number): boolean => {
    if (!itemAvailable(item)) return false;
    if (needsPicker(item, groups)) setPicker({ item, variant: null, qty });
    else props.onAdd(item, null, [], qty);
    return true;
  };

  const openPicker = (item: Item) => {
    if (itemAvailable(item)) setPicker({ item, variant: null, qty: 1 });
  };

  const closePicker = () => {
    setPicker(null);
    focusSearch();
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
    <div className="menu-side">
      <nav className="menu-bar" aria-label={t('Menu categories')}>
        {entries.map((entry) => {
          const on = !searching && entry.key === selected;
          return (
            <button
              key={String(entry.key)}
              type="button"
              tabIndex={-1}
              className={on ? 'menu-bar-entry menu-bar-entry-on' : 'menu-bar-entry'}
              aria-pressed={on}
              onMouseDown={keepFocus}
              onClick={() => choose(entry.key)}
            >
              {entry.key === 'special' ? (
                <>
                  <Star size={15} className="menu-star" aria-hidden />
                  <span className="menu-bar-name">{t("Today's Special")}</span>
                  <span className="menu-bar-count">{entry.count}</span>
                </>
              ) : (
                <span className="menu-bar-name">{entry.key === 'all' ? t('All Items') : entry.name}</span>
              )}
            </button>
          );
        })}
      </nav>

      <section className="menu-main">
        <div className="menu-top">
          <button
            type="button"
            className="menu-back"
            title={t('Back to tables (cart is saved)')}
            aria-label={t('Back to tables (cart is saved)')}
            onClick={props.onBack}
          >
            <ArrowLeft size={20} />
          </button>
          <input
            ref={searchRef}
            data-search=""
            className="input billing-menu-search"
            aria-label={t('Search the menu')}
            placeholder={t('Type item name or code · 3*pan adds 3 · arrows + Enter')}
            value={text}
            spellCheck={false}
            autoComplete="off"
            onChange={(event) => changeText(event.target.value)}
            onKeyDown={onSearchKey}
          />
          {markupChip ? <span className="billing-menu-chip">{markupChip}</span> : null}
        </div>

        <div className="menu-scroll">
          {parsed.prefixed ? (
            <div className="menu-adding">
              <span className="billing-menu-chip billing-menu-chip-strong">{t('Adding {n} at once', { n: parsed.qty })}</span>
            </div>
          ) : null}
          {visible.length === 0 ? <div className="menu-empty">{t('No items found')}</div> : null}
          <div ref={grid} className="menu-grid">
            {visible.map((item, index) => (
              <MenuTile
                key={item.id}
                item={item}
                cart={cart}
                priceOf={priceOf}
                lit={showLit && index === lit}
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
          key={picker.item.id}
          item={picker.item}
          groups={pickerGroups}
          variant={picker.variant}
          initialQty={picker.qty}
          inCart={plainLine(picker.item, cart)}
          priceOf={priceOf}
          onAdd={props.onAdd}
          onSetQty={props.onSetQty}
          onClose={closePicker}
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
  canMarkSpecial,
  onPress,
  onMark,
  onSetQty,
}: {
  item: Item;
  cart: CartLine[];
  priceOf: (paise: number) => number;
  lit: boolean;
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
        className="menu-tile-minus"
        title={label}
        aria-label={name}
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
        ? t('{n} sizes', { n: item.variants.length })
        : item.addonGroupIds.length > 0
          ? t('+ add-ons')
          : item.shortCode;
    if (note) corner = <span className={available ? 'menu-tile-note' : 'menu-tile-note menu-tile-out'}>{note}</span>;
  }

  const classes = ['menu-tile', item.isVeg ? 'menu-tile-veg' : 'menu-tile-nonveg'];
  if (!available) classes.push('menu-tile-off');
  if (lit) classes.push('menu-tile-lit');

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
      <button type="button" tabIndex={-1} className="menu-tile-main" disabled={!available} onMouseDown={keepFocus} onClick={onPress}>
        <span className="menu-tile-name">
          {item.isSpecial ? <Star size={13} className="menu-star" aria-hidden /> : null}
          {item.name}
        </span>
        <span className="menu-tile-price">{base.from ? t('from {price}', { price }) : price}</span>
      </button>
      {corner ? <div className="menu-tile-corner">{corner}</div> : null}
      {inCart > 0 ? <span className="menu-tile-badge">{inCart}</span> : null}
    </div>
  );
}
