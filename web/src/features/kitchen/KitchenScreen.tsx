import { Tablet } from 'lucide-react';
import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import { minutesSince } from '../../shared/dates';
import { listOf } from '../../shared/newest';
import { useT } from '../../shared/i18n/language';
import { orderTypeLabel } from '../../shared/orders';
import { useAction } from '../../shared/ui/action';
import { Button, Empty, TabBar, tabPanelProps } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import {
  ageText,
  filterCounts,
  filterKots,
  isLate,
  kCancelledWords,
  kMoreWaiting,
  kRedrawEveryMs,
  kReloadEveryMs,
  kitchenFilters,
  nextSteps,
  quantityText,
  tabletAddress,
  takenBackWords,
  type KitchenFilter,
} from './kitchen';
import type { Kot, KotItem, KotStatus } from '../../shared/records';
import './kitchen.css';

/**
 * The open KOTs as cards, moved through new → preparing → ready → served from
 * the counter; a notice (a cancelled order's ticket, or dishes taken back,
 * naming the tickets they came off) says so and is cleared once seen.
 */
export function KitchenScreen() {
  const t = useT();
  const run = useAction();
  const [filter, setFilter] = useState<KitchenFilter>('all');
  const [clock, setNow] = useState(() => Date.now());
  const [busy, setBusy] = useState<ReadonlySet<number>>(new Set());
  // On open, on every change event and on the timer; each answer carries the time it was read at.
  const loaded = useLoad(
    'kitchen',
    async () => {
      const list = await api.kdsList();
      return { kots: listOf<Kot>(list?.kots), more: list?.more ?? 0, at: Date.now() };
    },
    { everyMs: kReloadEveryMs },
  );
  const load = loaded.reload;
  const kots = loaded.data?.kots ?? null;
  const more = loaded.data?.more ?? 0;
  const now = Math.max(clock, loaded.data?.at ?? 0);
  const lan = useLoad('lan', () => api.lanInfo());
  const address = lan.data ? tabletAddress(lan.data) : null;

  useEffect(() => {
    const redraw = setInterval(() => setNow(Date.now()), kRedrawEveryMs);
    return () => clearInterval(redraw);
  }, []);

  const move = async (kot: Kot, to: KotStatus) => {
    setBusy((set) => new Set(set).add(kot.id));
    await run(() => api.setKotStatus(kot.id, to));
    setBusy((set) => {
      const next = new Set(set);
      next.delete(kot.id);
      return next;
    });
    // Also after a refusal: the tablet may have moved the ticket meanwhile.
    await load();
  };

  const list = kots ?? [];
  const counts = filterCounts(list);
  const shown = filterKots(list, filter);

  return (
    <div className="kitchen">
      <div className="kitchen-head">
        <h1>{t('Kitchen Display')}</h1>
        <TabBar
          tabs={kitchenFilters.map((f) => ({ id: f.id, label: t(f.label), count: counts[f.id] > 0 ? counts[f.id] : undefined }))}
          active={filter}
          onChange={setFilter}
          panelId="kitchen-panel"
        />
        {address ? (
          <div className="kitchen-tablet">
            <Tablet size={16} />
            {t('Kitchen tablet:')} <b>{address}</b>
          </div>
        ) : null}
      </div>

      <div {...tabPanelProps('kitchen-panel', filter)}>
        <Loaded load={loaded}>{() => null}</Loaded>
        {/* The screen holds the oldest tickets; the rest show as these are served. */}
        {more > 0 ? <p className="kitchen-more">{t(kMoreWaiting, { n: more })}</p> : null}
        {kots === null ? null : shown.length === 0 ? (
          <Empty text={t('No orders in the kitchen')} />
        ) : (
          <div className="kitchen-grid">
            {shown.map((kot) => {
              const minutes = minutesSince(kot.createdAt, now);
              const where = kot.tableName ? t('Table {name}', { name: kot.tableName }) : t(orderTypeLabel(kot.orderType));
              const number = t('KOT #{n}', { n: kot.kotNo });
              const notice = kot.notice;
              const look = notice ? 'kitchen-kot-cancels' : `kitchen-kot-status-${kot.status}`;
              const make = kot.items.filter((item) => item.qty > 0);
              const takenBack = kot.items.filter((item) => item.qty < 0);
              return (
                <article key={kot.id} className={`kitchen-kot-card ${look}`} aria-label={`${where} · ${number}`}>
                  <div className="kitchen-kot-head">
                    <div>
                      <div className="kitchen-kot-where">{where}</div>
                      <div className="kitchen-kot-number">
                        {number}
                        {kot.waiterName ? ` · ${kot.waiterName}` : ''}
                      </div>
                    </div>
                    <span className={`kitchen-kot-age${isLate(kot, minutes) ? ' kitchen-kot-age-late' : ''}`}>{ageText(minutes, t)}</span>
                  </div>
                  {kot.cancelsOrder ? <div className="kitchen-kot-cancelled">{t(kCancelledWords)}</div> : null}
                  {make.length > 0 ? <KotLines items={make} /> : null}
                  {takenBack.length > 0 ? (
                    <>
                      {/* Already off the tickets named: a notice, never a second subtraction. */}
                      <div className="kitchen-kot-taken-back">{takenBackWords(kot, t)}</div>
                      <KotLines items={takenBack} />
                    </>
                  ) : null}
                  <div className="kitchen-kot-actions">
                    {nextSteps(kot).map((step) => (
                      <Button
                        key={step.to}
                        variant={notice ? 'dark' : step.to === 'preparing' ? 'secondary' : 'success'}
                        disabled={busy.has(kot.id)}
                        onClick={() => move(kot, step.to)}
                      >
                        {t(step.label)}
                      </Button>
                    ))}
                  </div>
                </article>
              );
            })}
          </div>
        )}
      </div>
    </div>
  );
}

/** A card's dishes: to make, or struck through as taken back. */
function KotLines({ items }: { items: readonly KotItem[] }) {
  return (
    <ul className="kitchen-kot-items">
      {items.map((item, i) => {
        const qty = quantityText(item.qty);
        return (
          <li key={i} className={qty.cancelled ? 'kitchen-kot-item-cancelled' : undefined}>
            <div className="kitchen-kot-item-line">
              <span className="kitchen-kot-qty">{qty.text}</span>
              <span>{item.name}</span>
            </div>
            {item.note ? <div className="kitchen-kot-note">{item.note}</div> : null}
          </li>
        );
      })}
    </ul>
  );
}
