import { Bike, CalendarDays, Calculator, Clock, Plus, RefreshCw, ShoppingBag, UserRound } from 'lucide-react';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { api } from '../../shared/api';
import { minutesSince } from '../../shared/dates';
import { listOf } from '../../shared/newest';
import { useLanguage } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { useNavigation } from '../../shared/navigation';
import { orderTypeLabel } from '../../shared/orders';
import { useFeatures } from '../../shared/settings';
import { tableStateLabels } from '../../shared/tableState';
import { useTableTyping } from '../../shared/tableTyping';
import { Button, Empty, TabBar, tabPanelProps, Tile } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { TableTypingOverlay } from '../../shared/ui/TableTypingOverlay';
import { useLoad } from '../../shared/useLoad';
import { CalculatorDialog } from './CalculatorDialog';
import {
  areaSections,
  chosenArea,
  customerText,
  elapsedText,
  kAllAreas,
  kLoadEveryMs,
  kRedrawEveryMs,
  legend,
  occupiedCount,
  tileFacts,
  type Translate,
} from './floor';
import type { Area, OrderSummary, TableStatus } from '../../shared/records';
import './floor.css';

interface FloorData {
  areas: Area[];
  tables: TableStatus[];
  orders: OrderSummary[];
}

/** The cashier's home: every table by area, and the open pick-up and delivery orders beside them. */
export function FloorScreen() {
  const { t, tr } = useLanguage();
  const { navigate } = useNavigation();
  const { kot: kotOn, captain: captainOn } = useFeatures();
  const [clock, setNow] = useState(() => Date.now());
  const [area, setArea] = useState(kAllAreas);
  const [calculatorOpen, setCalculatorOpen] = useState(false);
  // On open, on every change made from a waiter phone or the kitchen display, and on the timer.
  const loaded = useLoad(
    'floor',
    async (): Promise<FloorData & { at: number }> => {
      const [areas, tables, orders] = await Promise.all([api.listAreas(), api.tableStatus(), api.openOrders()]);
      return { areas: listOf(areas), tables: listOf(tables), orders: listOf(orders), at: Date.now() };
    },
    { everyMs: kLoadEveryMs },
  );
  const load = loaded.reload;
  const data = loaded.data ?? null;
  const now = Math.max(clock, data?.at ?? 0);

  useEffect(() => {
    const redraw = setInterval(() => setNow(Date.now()), kRedrawEveryMs);
    return () => clearInterval(redraw);
  }, []);

  const tables = useMemo(() => data?.tables ?? [], [data]);
  const areas = useMemo(() => data?.areas ?? [], [data]);
  const orders = data?.orders ?? [];

  const openTable = useCallback(
    (row: TableStatus) =>
      navigate({ page: 'billing', tableId: row.id, tableName: row.name, ...(row.orderId != null ? { orderId: row.orderId } : {}) }),
    [navigate],
  );
  const typing = useTableTyping(tables, openTable);

  const shownArea = chosenArea(areas, area);
  const sections = areaSections(areas, tables, shownArea);
  const occupied = occupiedCount(tables);

  return (
    <div className="floor">
      <div className="floor-main">
        <div className="floor-toolbar">
          <Button variant="primary" onClick={() => navigate({ page: 'billing', orderType: 'takeaway' })}>
            <ShoppingBag size={17} />
            {t('Pick Up')}
          </Button>
          <Button variant="primary" onClick={() => navigate({ page: 'billing', orderType: 'delivery' })}>
            <Bike size={17} />
            {t('Delivery')}
          </Button>
          <TabBar
            tabs={[{ id: kAllAreas, label: t('All') }, ...areas.map((a) => ({ id: String(a.id), label: a.name }))]}
            active={shownArea}
            onChange={setArea}
            panelId="floor-panel"
          />
          <div className="floor-legend">
            {legend(tables, kotOn).map((entry) => (
              <span key={entry.state} className="floor-legend-entry">
                <span className={`floor-legend-swatch floor-table-state-${entry.state}`} />
                {t(entry.label)}
                <b>{entry.count}</b>
              </span>
            ))}
          </div>
          <div className="floor-tools">
            <Button variant="ghost" title={t('Refresh')} aria-label={t('Refresh')} onClick={load}>
              <RefreshCw size={18} />
            </Button>
            <Button variant="ghost" title={t('Calculator')} aria-label={t('Calculator')} onClick={() => setCalculatorOpen(true)}>
              <Calculator size={18} />
            </Button>
          </div>
        </div>

        <div className="floor-occupancy">
          {tr('{n} of {total} {total|table|tables} occupied', { n: <b>{occupied}</b>, total: String(tables.length) })}
          <span className="wide-only">
            {' · '}
            {t('Type a table number and press Enter to open it')} <kbd>?</kbd>
          </span>
        </div>

        <div {...tabPanelProps('floor-panel', shownArea)}>
          <Loaded load={loaded}>{() => null}</Loaded>
          {data && areas.length === 0 ? <Empty text={t('No areas yet. Add them in Table Setup.')} /> : null}
          {sections.map(({ area: section, tables: rows }) => (
            <section key={section.id} className="floor-area">
              <h2>{section.name}</h2>
              {rows.length === 0 ? (
                <p className="floor-area-empty">{t('No tables in this area.')}</p>
              ) : (
                <div className="floor-grid">
                  {rows.map((row) => (
                    <TableTile key={row.id} row={row} kotOn={kotOn} captainOn={captainOn} now={now} t={t} onOpen={openTable} />
                  ))}
                </div>
              )}
            </section>
          ))}
        </div>
      </div>

      <aside className="floor-side">
        <div className="floor-side-head">
          <h2>{t('Pick Up & Delivery')}</h2>
          <span className="floor-side-count">{orders.length}</span>
        </div>
        <div className="floor-side-list">
          {orders.length === 0 ? (
            <p className="floor-side-empty">{t('No open orders')}</p>
          ) : (
            orders.map((order) => (
              <button
                key={order.id}
                type="button"
                className={`floor-side-order${order.status === 'printed' ? ' floor-side-order-printed' : ''}`}
                onClick={() =>
                  navigate({
                    page: 'billing',
                    orderId: order.id,
                    ...(order.orderType !== 'dine_in' ? { orderType: order.orderType } : {}),
                  })
                }
              >
                <span className="floor-side-order-top">
                  <span>
                    {t(orderTypeLabel(order.orderType))} #{order.id}
                  </span>
                  <b>{formatMoney(order.total)}</b>
                </span>
                <span className="floor-side-order-who">
                  {customerText(order, t)}
                  {captainOn && order.waiterName ? ` · ${order.waiterName}` : ''}
                </span>
                <span className="floor-side-order-meta">
                  {t('{n} {n|item|items}', { n: order.itemCount })} · {t('{n}m', { n: minutesSince(order.createdAt, now) })}
                </span>
              </button>
            ))
          )}
        </div>
        <Button variant="primary" className="floor-side-new" onClick={() => navigate({ page: 'billing', orderType: 'takeaway' })}>
          <Plus size={17} />
          {t('New Order')}
        </Button>
      </aside>

      <TableTypingOverlay typed={typing.typed} match={typing.match} />
      {calculatorOpen ? <CalculatorDialog onClose={() => setCalculatorOpen(false)} /> : null}
    </div>
  );
}

function TableTile({
  row,
  kotOn,
  captainOn,
  now,
  t,
  onOpen,
}: {
  row: TableStatus;
  kotOn: boolean;
  captainOn: boolean;
  now: number;
  t: Translate;
  onOpen: (row: TableStatus) => void;
}) {
  const facts = tileFacts(row, kotOn, now);
  const label = t(tableStateLabels[facts.state]);
  return (
    <Tile className={`floor-table-tile floor-table-state-${facts.state}`} title={`${row.name} · ${label}`} onActivate={() => onOpen(row)}>
      <div className="floor-table-tile-name">{row.name}</div>
      {facts.bills ? <div className="floor-table-tile-bills">{t('{n} {n|bill|bills}', { n: facts.bills })}</div> : null}
      {facts.minutes != null ? (
        <div className="floor-table-tile-line" title={t('Time since the order started')}>
          <Clock size={13} />
          {elapsedText(facts.minutes, t)}
        </div>
      ) : (
        <div className="floor-table-tile-line">{t('{n} {n|seat|seats}', { n: row.seats })}</div>
      )}
      {facts.total != null ? <div className="floor-table-tile-total">{formatMoney(facts.total)}</div> : null}
      {facts.reservation ? (
        <div className="floor-table-tile-line" title={t('Reserved')}>
          <CalendarDays size={13} />
          {facts.reservation}
        </div>
      ) : null}
      {facts.hasOrder && captainOn ? (
        row.waiterName ? (
          <div className="floor-table-tile-line" title={t('Captain: {name}', { name: row.waiterName })}>
            <UserRound size={13} />
            {row.waiterName}
          </div>
        ) : (
          <div className="floor-table-tile-line floor-table-tile-dim" title={t('No captain assigned')}>
            {t('No captain')}
          </div>
        )
      ) : null}
      <span className="floor-table-tile-pill">
        <span className="floor-table-tile-dot" />
        {label}
      </span>
    </Tile>
  );
}
