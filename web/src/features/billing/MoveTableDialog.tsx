import { useEffect, useRef, useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { useTableTyping } from '../../shared/tableTyping';
import { useAction } from '../../shared/ui/action';
import { DialogButtons, Field, Select } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { TableTypingOverlay } from '../../shared/ui/TableTypingOverlay';
import type { DiningTable, TableStatus } from '../../shared/records';
import './dialogs.css';

interface FreeTable {
  id: number;
  name: string;
}

/** Tables without an open order, in the table list's order, the current one left out. */
export function freeTables(tables: readonly DiningTable[], status: readonly TableStatus[], currentTableId: number | null): FreeTable[] {
  const busy = new Set(status.filter((row) => row.orderId != null).map((row) => row.id));
  return tables.filter((table) => table.id !== currentTableId && !busy.has(table.id)).map(({ id, name }) => ({ id, name }));
}

/** Moves the order to a free table; occupied tables are for Merge. The caller closes the dialog. */
export function MoveTableDialog({
  currentTableId,
  onMove,
  onClose,
}: {
  currentTableId: number | null;
  onMove: (table: { id: number; name: string }) => void;
  onClose: () => void;
}) {
  const t = useT();
  const run = useAction();
  const [tables, setTables] = useState<FreeTable[]>([]);
  const [chosen, setChosen] = useState('');
  const body = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    void run(() => Promise.all([api.listTables(), api.tableStatus()])).then((answer) => {
      if (!live || !answer) return;
      const [list, status] = answer;
      setTables(freeTables(list, status, currentTableId));
    });
    return () => {
      live = false;
    };
  }, [run, currentTableId]);

  useEffect(() => {
    // Not the selection list: a focused list would swallow the typed table number.
    const frame = requestAnimationFrame(() => body.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, []);

  const typing = useTableTyping(tables, (table) => onMove(table), true);
  const table = tables.find((candidate) => String(candidate.id) === chosen);

  return (
    <Dialog
      title={t('Move to table')}
      onClose={onClose}
      width="small"
      footer={
        <DialogButtons onCancel={onClose} problem={table ? null : t('Choose a free table.')} onClick={() => table && onMove(table)}>
          {t('Move')}
        </DialogButtons>
      }
    >
      <div className="bill-dlg-stack bill-dlg-focus" ref={body} tabIndex={-1}>
        <Field label={t('Table')}>
          <Select value={chosen} onChange={(event) => setChosen(event.target.value)}>
            <option value="">{t('Select a free table')}</option>
            {tables.map((free) => (
              <option key={free.id} value={String(free.id)}>
                {free.name}
              </option>
            ))}
          </Select>
        </Field>
        <p className="bill-dlg-hint">{t('To combine with an occupied table, use Merge instead.')}</p>
      </div>
      <TableTypingOverlay typed={typing.typed} match={typing.match} />
    </Dialog>
  );
}
