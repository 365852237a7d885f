import { Trash2 } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { formatDateTime } from '../../shared/dates';
import { useLanguage, useT } from '../../shared/i18n/language';
import { formatMoney, toPaise } from '../../shared/money';
import { listOf } from '../../shared/newest';
import type { CashMove } from '../../shared/records';
import { useSession } from '../../shared/session';
import { useSettings } from '../../shared/settings';
import { settingList } from '../../shared/settingList';
import { useAction } from '../../shared/ui/action';
import { Button, Card, DialogButtons, Field, ListTable, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';

type Kind = 'in' | 'out';

/** Cash put into or taken out of the drawer on one business date. */
export function CashMovesPanel({ date, onChange }: { date: string; onChange: () => void }) {
  const { t, lang } = useLanguage();
  const run = useAction();
  const { user, canDo } = useSession();
  const [adding, setAdding] = useState<Kind | null>(null);
  const moves = useLoad(date, async () => listOf(await api.crudList('cash_moves', date, date)));
  const load = moves.reload;

  const changed = async () => {
    await load();
    onChange();
  };

  const remove = async (move: CashMove) => {
    const done = await run(() => api.crudDelete('cash_moves', move.id, user?.id ?? null), t('Deleted'));
    if (done !== undefined) await changed();
  };
  const mayDelete = canDo('delete_entries');

  return (
    <Card className="dc-section" role="region" aria-labelledby="dc-moves-title">
      <div className="dc-section-head">
        <div>
          <h2 id="dc-moves-title">{t('Pay In / Pay Out')}</h2>
          <p className="dc-muted">{t('Cash added to or taken from the drawer (not sales or expenses)')}</p>
        </div>
        <div className="dc-tools">
          <Button onClick={() => setAdding('in')}>{t('Pay in')}</Button>
          <Button onClick={() => setAdding('out')}>{t('Pay out')}</Button>
        </div>
      </div>
      <Loaded load={moves}>
        {(rows) => (
          <ListTable
            head={[
              t('Time'),
              t('Type'),
              t('Reason'),
              t('Note'),
              { label: t('Amount'), right: true },
              ...(mayDelete ? [{ label: t('Delete'), right: true }] : []),
            ]}
            empty={t('No pay in / pay out on this day')}
            rows={rows.map((move) => ({
              key: move.id,
              cells: [
                formatDateTime(move.createdAt, lang),
                <span className={move.kind === 'in' ? 'dc-in' : 'dc-out'}>{move.kind === 'in' ? t('Pay in') : t('Pay out')}</span>,
                move.reason || '—',
                move.note || '—',
                <b>{`${move.kind === 'in' ? '+' : '−'}${formatMoney(move.amount)}`}</b>,
                ...(mayDelete
                  ? [
                      <Button variant="ghost" className="dc-icon" title={t('Delete')} aria-label={t('Delete')} onClick={() => remove(move)}>
                        <Trash2 size={16} aria-hidden />
                      </Button>,
                    ]
                  : []),
              ],
            }))}
          />
        )}
      </Loaded>
      {adding ? <CashMoveDialog kind={adding} date={date} onSaved={changed} onClose={() => setAdding(null)} /> : null}
    </Card>
  );
}

function CashMoveDialog({ kind, date, onSaved, onClose }: { kind: Kind; date: string; onSaved: () => Promise<void>; onClose: () => void }) {
  const t = useT();
  const run = useAction();
  const { user } = useSession();
  const { settings } = useSettings();
  const reasons = settingList(settings.cash_move_reasons);
  const [amount, setAmount] = useState('');
  const [reason, setReason] = useState(reasons[0]);
  const [note, setNote] = useState('');
  const paise = toPaise(amount);
  const [saved, setSaved] = useState(false);
  const userId = user?.id ?? null;

  const save = async () => {
    // The program writes the move's audit entry as it stores the move.
    const stored = await run(
      () => api.crudSave('cash_moves', { date, kind, amount: paise, reason, note, userId }),
      kind === 'in' ? t('Pay in saved') : t('Pay out saved'),
    );
    if (stored === undefined) return;
    // The money is stored: from here Save stays off, so that it cannot record
    // the same cash twice, and the dialog closes once the list shows the move,
    // or if reading it fails.
    setSaved(true);
    try {
      await onSaved();
    } finally {
      onClose();
    }
  };

  return (
    <Dialog
      title={kind === 'in' ? t('Pay in (cash added to drawer)') : t('Pay out (cash taken from drawer)')}
      width="small"
      onClose={onClose}
      footer={
        <DialogButtons onCancel={onClose} disabled={saved} problem={paise > 0 ? null : t('Type an amount above 0.')} onClick={save}>
          {t('Save')}
        </DialogButtons>
      }
    >
      <div className="dc-dialog-fields">
        <Field label={t('Amount (₹)')}>
          <TextInput type="number" inputMode="decimal" min={0} step="0.01" value={amount} onChange={(e) => setAmount(e.target.value)} autoFocus />
        </Field>
        <Field label={t('Reason')}>
          <Select value={reason} onChange={(e) => setReason(e.target.value)}>
            {reasons.map((entry) => (
              <option key={entry} value={entry}>
                {entry}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t('Note')}>
          <TextInput
            value={note}
            placeholder={kind === 'in' ? t('e.g. ₹500 change from owner') : t('e.g. paid milk vendor')}
            onChange={(e) => setNote(e.target.value)}
          />
        </Field>
      </div>
    </Dialog>
  );
}
