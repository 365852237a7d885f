import { Receipt, Search, SquareStack, User, UtensilsCrossed } from 'lucide-react';
import { useEffect, useId, useState, type KeyboardEvent } from 'react';
import { api } from '../../shared/api';
import { useLanguage } from '../../shared/i18n/language';
import type { View } from '../../shared/navigation';
import { listOf } from '../../shared/newest';
import { OrderDetailDialog } from '../../shared/orderdetail/OrderDetailDialog';
import { useSession } from '../../shared/session';
import { Dialog } from '../../shared/ui/Dialog';
import { useLoad } from '../../shared/useLoad';
import { groupHits, moveSelection } from './headerTools';
import type { SearchHit } from '../../shared/records';

const kIcons = { table: SquareStack, bill: Receipt, customer: User, item: UtensilsCrossed } as const;
const kDelayMs = 120;

/**
 * The global search: tables, bills, customers and dishes from one box. The
 * answer of the newest text only is shown, so a slow answer for "T" never
 * replaces the one for "T12". A table or a bill opens its order detail in the
 * search's place, so the cashier sees the order before choosing where to go.
 */
export function SearchDialog({ onClose, navigate }: { onClose: () => void; navigate: (view: View) => void }) {
  const { t, tr } = useLanguage();
  const { canSee } = useSession();
  const [query, setQuery] = useState('');
  const [asked, setAsked] = useState('');
  const [selected, setSelected] = useState(0);
  const [detailId, setDetailId] = useState<number | null>(null);
  const listId = useId();

  // The program is asked once typing pauses; a failed search finds nothing.
  useEffect(() => {
    const timer = setTimeout(() => setAsked(query), kDelayMs);
    return () => clearTimeout(timer);
  }, [query]);
  const found = useLoad(
    asked.trim() === '' ? null : asked,
    () => api.quickSearch(asked).then((answer) => listOf(answer), () => [] as SearchHit[]),
    { refreshOnChange: false, keepPrevious: true },
  );

  const open = (hit: SearchHit | undefined) => {
    if (!hit) return;
    if (hit.kind === 'table' || (hit.kind === 'bill' && canSee('orders'))) {
      setDetailId(hit.id);
      return;
    }
    onClose();
    if (hit.kind === 'customer') {
      if (canSee('customers')) navigate({ page: 'customers' });
    } else if (hit.kind === 'item' && canSee('menu')) navigate({ page: 'menu' });
  };

  const blank = query.trim() === '';
  const hits = blank ? [] : (found.data ?? []);

  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      setSelected((n) => moveSelection(n, hits.length, event.key as 'ArrowDown' | 'ArrowUp'));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      open(hits[selected]);
    }
  };

  if (detailId !== null) {
    return (
      <OrderDetailDialog
        id={detailId}
        onClose={onClose}
        onOpen={(view) => {
          onClose();
          navigate(view);
        }}
      />
    );
  }

  return (
    // The frame closes on Escape and on a press outside, keeps Tab inside and gives the focus back.
    <Dialog title={t('Search')} bare className="ht-search" backdropClassName="ht-search-backdrop" onClose={onClose}>
      <div className="ht-search-field">
        <Search size={18} aria-hidden />
        <input
          className="ht-search-input"
          autoFocus
          role="combobox"
          aria-expanded={hits.length > 0}
          aria-controls={listId}
          aria-activedescendant={hits.length > 0 ? `${listId}-${selected}` : undefined}
          aria-label={t('Search')}
          placeholder={t('Bill no., table, customer phone or item…')}
          value={query}
          onChange={(e) => {
            setQuery(e.target.value);
            setSelected(0);
          }}
          onKeyDown={onKey}
        />
        <kbd className="ht-kbd">Esc</kbd>
      </div>
      <div className="ht-search-results" id={listId} role="listbox" aria-label={t('Search')}>
        {blank ? (
          <p className="ht-muted ht-hint">
            {tr('Try a bill number like {bill}, a table like {table}, a phone number, or an item name.', {
              bill: <b>T-0042</b>,
              table: <b>5</b>,
            })}
          </p>
        ) : hits.length === 0 ? (
          <p className="ht-muted ht-hint">{t('Nothing found for “{q}”.', { q: query.trim() })}</p>
        ) : (
          groupHits(hits).map((group) => (
            <div key={group.kind} role="group" aria-label={t(group.heading)}>
              <div className="ht-group">{t(group.heading)}</div>
              {group.hits.map(({ hit, index }) => {
                const Icon = kIcons[hit.kind];
                return (
                  <div
                    key={`${hit.kind}-${hit.id}`}
                    id={`${listId}-${index}`}
                    role="option"
                    aria-selected={index === selected}
                    className={index === selected ? 'ht-hit ht-hit-on' : 'ht-hit'}
                    onMouseEnter={() => setSelected(index)}
                    onClick={() => open(hit)}
                  >
                    <Icon size={17} aria-hidden />
                    <span className="ht-entry-words">
                      <span className="ht-entry-title">{hit.title}</span>
                      <span className="ht-muted">{hit.subtitle}</span>
                    </span>
                  </div>
                );
              })}
            </div>
          ))
        )}
      </div>
    </Dialog>
  );
}
