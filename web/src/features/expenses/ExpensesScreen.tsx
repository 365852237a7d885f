import { Download, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { saveCsv } from '../../shared/csv';
import { localDate } from '../../shared/dates';
import { useT } from '../../shared/i18n/language';
import { formatMoney, toPaise } from '../../shared/money';
import { listOf } from '../../shared/newest';
import { useSession } from '../../shared/session';
import { useSettings } from '../../shared/settings';
import { settingList } from '../../shared/settingList';
import { useAction } from '../../shared/ui/action';
import { Button, DialogButtons, Field, ListTable, PageTitle, Select, StatCard, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import { expenseModeLabels, expensesCsvHeader, expensesCsvRows, expenseTotals, monthStart } from './expenses';
import './expenses.css';
import type { Expense } from '../../shared/records';

/** The restaurant's spending over a period, by category. */
export function ExpensesScreen() {
  const t = useT();
  const run = useAction();
  const { user, canDo } = useSession();
  const { settings } = useSettings();
  const today = localDate();
  const [from, setFrom] = useState(() => monthStart(today));
  const [to, setTo] = useState(today);
  const [editing, setEditing] = useState<Expense | 'new' | null>(null);
  const categories = settingList(settings.expense_categories);
  const expenses = useLoad(`${from}|${to}`, async () => listOf(await api.crudList('expenses', from, to)));
  const load = expenses.reload;
  const rows = expenses.data;

  const listed = rows ?? [];
  const totals = expenseTotals(listed, categories);
  const mayDelete = canDo('delete_entries');

  const remove = async (expense: Expense) => {
    const done = await run(() => api.crudDelete('expenses', expense.id, user?.id ?? null), t('Deleted'));
    if (done !== undefined) await load();
  };

  const exportCsv = () =>
    run(() => saveCsv(`expenses-${from}-to-${to}`, expensesCsvHeader, expensesCsvRows(listed)), t('Saved to Documents/Lumvaro Exports'));

  return (
    <div className="ex">
      <PageTitle title={t('Expenses')}>
        <TextInput type="date" aria-label={t('From')} value={from} max={to} onChange={(e) => e.target.value && setFrom(e.target.value)} />
        <TextInput type="date" aria-label={t('To')} value={to} min={from} onChange={(e) => e.target.value && setTo(e.target.value)} />
        <Button onClick={exportCsv} disabled={!rows}>
          <Download size={16} aria-hidden />
          {t('Export')}
        </Button>
        <Button variant="primary" data-new="" title="Alt+N" aria-keyshortcuts="Alt+N" onClick={() => setEditing('new')}>
          <Plus size={16} aria-hidden />
          {t('Add expense')}
        </Button>
      </PageTitle>
      <div className="ex-cards">
        <StatCard highlight label={t('Total expenses')} value={formatMoney(totals.total)} />
        {totals.cards.map((card) => (
          <StatCard key={card.category} label={card.category} value={formatMoney(card.amount)} />
        ))}
      </div>
      <Loaded load={expenses}>
        {() => (
          <ListTable
            head={[
              t('Date'),
              t('Category|expense'),
              t('Note'),
              t('Mode'),
              { label: t('Amount'), right: true },
              ...(mayDelete ? [{ label: t('Delete'), right: true }] : []),
            ]}
            empty={t('No expenses in this period')}
            rows={listed.map((expense) => ({
              key: expense.id,
              cells: [
                expense.date,
                // The category opens the expense; its name tells it from the other expenses of the same kind.
                <button
                  type="button"
                  className="name-button"
                  aria-label={t('Edit expense {category}, {amount}, {date}', { category: expense.category, amount: formatMoney(expense.amount), date: expense.date })}
                  onClick={() => setEditing(expense)}
                >
                  {expense.category}
                </button>,
                expense.note || '—',
                expenseModeLabels[expense.mode] ? t(expenseModeLabels[expense.mode]) : expense.mode,
                <b>{formatMoney(expense.amount)}</b>,
                ...(mayDelete
                  ? [
                      <Button
                        variant="ghost"
                        className="ex-icon"
                        title={t('Delete')}
                        aria-label={t('Delete')}
                        // remove runs through useAction, which shows a failure and never rejects.
                        onClick={() => void remove(expense)}
                      >
                        <Trash2 size={16} aria-hidden />
                      </Button>,
                    ]
                  : []),
              ],
            }))}
          />
        )}
      </Loaded>
      {editing ? (
        <ExpenseDialog
          expense={editing === 'new' ? null : editing}
          categories={categories}
          today={today}
          userId={user?.id ?? null}
          onSaved={load}
          onClose={() => setEditing(null)}
        />
      ) : null}
    </div>
  );
}

function ExpenseDialog({
  expense,
  categories,
  today,
  userId,
  onSaved,
  onClose,
}: {
  expense: Expense | null;
  categories: string[];
  today: string;
  userId: number | null;
  onSaved: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const run = useAction();
  const [date, setDate] = useState(expense?.date ?? today);
  const [category, setCategory] = useState(expense?.category ?? categories[0]);
  const [amount, setAmount] = useState(expense ? String(expense.amount / 100) : '');
  const [mode, setMode] = useState(expense?.mode ?? 'cash');
  const [note, setNote] = useState(expense?.note ?? '');
  const paise = toPaise(amount);
  // A stored category since removed from the list stays choosable for its own expense.
  const choices = categories.includes(category) ? categories : [category, ...categories];

  const save = async () => {
    const row = { ...(expense ? { id: expense.id } : {}), date, category, amount: paise, mode, note, userId };
    const done = await run(async () => {
      await api.crudSave('expenses', row);
      return true;
    }, t('Expense saved'));
    if (!done) return;
    // The dialog goes once the list shows the saved expense.
    await onSaved();
    onClose();
  };

  return (
    <Dialog
      title={expense ? t('Edit expense') : t('New expense')}
      width="small"
      onClose={onClose}
      footer={
        <DialogButtons onCancel={onClose} problem={paise > 0 ? null : t('Type an amount above 0.')} onClick={save}>
          {t('Save')}
        </DialogButtons>
      }
    >
      <div className="ex-dialog-fields">
        <Field label={t('Date')}>
          <TextInput type="date" value={date} onChange={(e) => e.target.value && setDate(e.target.value)} />
        </Field>
        <Field label={t('Category|expense')}>
          <Select value={category} onChange={(e) => setCategory(e.target.value)}>
            {choices.map((entry) => (
              <option key={entry} value={entry}>
                {entry}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t('Amount (₹)')}>
          <TextInput type="number" inputMode="decimal" min={0} step="0.01" value={amount} onChange={(e) => setAmount(e.target.value)} autoFocus />
        </Field>
        <Field label={t('Paid by')}>
          <Select value={mode} onChange={(e) => setMode(e.target.value)}>
            <option value="cash">{t('Cash (from drawer)')}</option>
            <option value="upi">{t('UPI')}</option>
            <option value="bank">{t('Bank')}</option>
          </Select>
        </Field>
        <Field label={t('Note')}>
          <TextInput value={note} placeholder={t('e.g. 2 gas cylinders')} onChange={(e) => setNote(e.target.value)} />
        </Field>
      </div>
    </Dialog>
  );
}
