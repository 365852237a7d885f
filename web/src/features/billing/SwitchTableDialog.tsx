import { useEffect, useRef, useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import type { View } from '../../shared/navigation';
import { useFeatures } from '../../shared/settings';
import { tableState } from '../../shared/tableState';
import { useTableTyping } from '../../shared/tableTyping';
import { useAction } from '../../shared/ui/action';
import { Button, Tile } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { TableTypingOverlay } from '../../shared/ui/TableTypingOverlay';
import type { Area, TableStatus } from '../../shared/records';
import './dialogs.css';

/** Opens another table (or a new pick-up or delivery order); the screen's leave guard saves this cart first. */
export function SwitchTableDialog({
  currentTableId,
  onPick,
  onClose,
}: {
  currentTableId: number | null;
  onPick: (view: View) => void;
  onClose: () => void;
}) {
  const t = useT();
  const run = useAction();
  const { kot } = useFeatures();
  const [areas, setAreas] = useState<Area[]>([]);
  const [tables, setTables] = useState<TableStatus[]>([]);
  const body = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    void run(() => Promise.all([api.listAreas(), api.tableStatus()])).then((answer) => {
      if (!live || !answer) return;
      const [areaList, status] = answer;
      setAreas(areaList);
      setTables(status);
    });
    return () => {
      live = false;
    };
  }, [run]);

  useEffect(() => {
    // Not a button: Enter on a focused "New Pick Up" would open one instead of the typed table.
    const frame = requestAnimationFrame(() => body.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, []);

  const go = (view: View) => {
    onPick(view);
    onClose();
  };
  const open = (table: TableStatus) => {
    if (table.id === currentTableId) return;
    go({ page: 'billing', orderType: 'dine_in', tableId: table.id, tableName: table.name, orderId: table.orderId ?? undefined });
  };

  const others = tables.filter((table) => table.id !== currentTableId);
  const typing = useTableTyping(others, open, true);

  return (
    <Dialog title={t('Switch table')} onClose={onClose} width="wider">
      <div className="bill-dlg-stack bill-dlg-focus" ref={body} tabIndex={-1}>
        <p className="bill-dlg-hint">
          {t('Type a table number and press Enter to open it')} · {t('The current cart is saved before switching.')}
          {kot ? <> {t('Unsent items stay on the table as "Running KOT".')}</> : null}
        </p>
        <div className="bill-dlg-row">
          <Button onClick={() => go({ page: 'billing', orderType: 'takeaway' })}>{t('New Pick Up')}</Button>
          <Button onClick={() => go({ page: 'billing', orderType: 'delivery' })}>{t('New Delivery')}</Button>
        </div>
        {areas.map((area) => {
          const inArea = tables.filter((table) => table.areaId === area.id);
          if (inArea.length === 0) return null;
          return (
            <section key={area.id} className="bill-dlg-area">
              <h3 className="bill-dlg-area-name">{area.name}</h3>
              <div className="bill-dlg-tiles">
                {inArea.map((table) => {
                  const state = tableState(table, kot);
                  const sub =
                    table.id === currentTableId
                      ? t('current')
                      : table.orderId != null
                        ? formatMoney(table.total)
                        : t('{n} {n|seat|seats}', { n: table.seats });
                  const content = (
                    <>
                      <span className="bill-dlg-table-name">{table.name}</span>
                      <span className="bill-dlg-table-sub">{sub}</span>
                    </>
                  );
                  return table.id === currentTableId ? (
                    <div key={table.id} className={`bill-dlg-table bill-dlg-table-${state} bill-dlg-table-current`} aria-disabled="true">
                      {content}
                    </div>
                  ) : (
                    <Tile key={table.id} className={`bill-dlg-table bill-dlg-table-${state}`} onActivate={() => open(table)}>
                      {content}
                    </Tile>
                  );
                })}
              </div>
            </section>
          );
        })}
      </div>
      <TableTypingOverlay typed={typing.typed} match={typing.match} />
    </Dialog>
  );
}
