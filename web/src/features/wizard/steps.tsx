import { Check, ChefHat, Copy, Download, FileUp, Plus, Sparkles, Trash2, Upload, WifiOff } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { api } from '../../shared/api';
import { shellOpener } from '../../shared/bridge';
import { errorText } from '../../shared/errors';
import { LanguageSwitch } from '../../shared/i18n/LanguageSwitch';
import { useLanguage } from '../../shared/i18n/language';
import { readMenuFile, useMenuFileChooser } from '../../shared/menuimport/MenuImportButton';
import { MenuImportDialog } from '../../shared/menuimport/MenuImportDialog';
import type { Decoded } from '../../shared/menuimport/menuCsv';
import { kVendorSite, printLine } from '../../shared/print/layouts';
import { printLines } from '../../shared/printing';
import { useSettings } from '../../shared/settings';
import { Button, Field, Select, Switch, TextInput } from '../../shared/ui/controls';
import { useQr } from '../../shared/ui/useQr';
import { Logo } from '../../shared/ui/Logo';
import { useToast } from '../../shared/ui/toast';
import type { Message } from './continue';
import {
  type Change,
  addArea,
  billPreview,
  bizKinds,
  bizOf,
  chooseBiz,
  firstWord,
  networkPrinter,
  ownerHasPin,
  printerWrites,
  summaryTables,
  tableTotal,
  testUpiLink,
  type AreaRow,
  type Details,
  type MenuChoice,
  type PrinterForm,
  type StaffRole,
  type WizardState,
} from './wizard';
import { copyMenuPrompt } from '../../shared/menuimport/prompt';

interface StepProps {
  state: WizardState;
  change: Change;
}

function StepHead({ title, text }: { title: string; text: string }) {
  return (
    <header className="wizard-head">
      <h1>{title}</h1>
      <p>{text}</p>
    </header>
  );
}

function ChoiceCard({ on, title, text, onPick, children }: { on: boolean; title: string; text: string; onPick: () => void; children?: ReactNode }) {
  return (
    <button type="button" className={on ? 'wizard-choice wizard-choice-on' : 'wizard-choice'} aria-pressed={on} onClick={onPick}>
      {children}
      <span className="wizard-choice-title">{title}</span>
      <span className="wizard-choice-text">{text}</span>
    </button>
  );
}

export function WelcomeStep({ firstRun, onStart, onRestore }: { firstRun: boolean; onStart: () => void; onRestore: () => void }) {
  const { t, tr } = useLanguage();
  const open = (path: string) => void shellOpener.openUrl(`https://${kVendorSite}${path}`).catch(() => {});
  return (
    <section className="wizard-welcome">
      {firstRun ? (
        <div className="wizard-lang">
          <LanguageSwitch />
        </div>
      ) : null}
      <Logo size={56} />
      <h1>{firstRun ? t('Welcome to Lumvaro') : t('Setup wizard')}</h1>
      <p className="wizard-lead">
        {firstRun
          ? t("Fast, offline billing for your restaurant. Let's get you ready in about 5 minutes.")
          : t('Change your setup step by step. Nothing is replaced unless you choose it.')}
      </p>
      <div className="wizard-big">
        <button type="button" className="wizard-big-button wizard-big-main" onClick={onStart}>
          <span className="wizard-choice-title">{firstRun ? t('Set up a new restaurant') : t('Go through setup')}</span>
          <span className="wizard-choice-text">{t('Restaurant details, menu, tables, printer and staff.')}</span>
        </button>
        <button type="button" className="wizard-big-button" onClick={onRestore}>
          <Download size={20} aria-hidden />
          <span className="wizard-choice-title">{t('Restore from backup')}</span>
          <span className="wizard-choice-text">{t('Moving to a new PC? Load your bills, menu and settings from a backup file.')}</span>
        </button>
      </div>
      {firstRun ? (
        <div className="wizard-legal">
          <p>
            {tr('By continuing you agree to the Lumvaro {terms} and {privacy}.', {
              terms: (
                <button type="button" className="wizard-link" onClick={() => open('/terms/')}>
                  {t('Terms')}
                </button>
              ),
              privacy: (
                <button type="button" className="wizard-link" onClick={() => open('/privacy/')}>
                  {t('Privacy Policy')}
                </button>
              ),
            })}
          </p>
          <p>{t('Crash reports and daily counts are shared to help support — switch off any time in Settings → Features.')}</p>
        </div>
      ) : null}
      <ul className="wizard-tiles">
        <li>
          <WifiOff size={18} aria-hidden /> {t('Works without internet')}
        </li>
        <li>
          <ChefHat size={18} aria-hidden /> {t('KOT, kitchen display, captains')}
        </li>
        <li>
          <Sparkles size={18} aria-hidden /> {t('Menu import from CSV / AI')}
        </li>
      </ul>
    </section>
  );
}

export function DetailsStep({ state, change }: StepProps) {
  const t = useLanguage().t;
  const d = state.details;
  const kind = bizOf(state.biz);
  const set = (key: keyof Details, value: string) => change((s) => ({ ...s, details: { ...s.details, [key]: value } }));
  const gst = d.gst_enabled !== '0';
  return (
    <section>
      <StepHead title={t('Tell us about your restaurant')} text={t('This is printed at the top of every bill.')} />
      <div className="wizard-kinds-head">
        <strong>{t('What kind of place is it?')}</strong> <span>{t('We switch on the right features.')}</span>
      </div>
      <div className="wizard-kinds" role="group" aria-label={t('What kind of place is it?')}>
        {bizKinds.map((b) => (
          <button
            key={b.id}
            type="button"
            title={t(b.description)}
            aria-pressed={state.biz === b.id}
            className={state.biz === b.id ? 'wizard-kind wizard-kind-on' : 'wizard-kind'}
            onClick={() => change((s) => chooseBiz(s, b.id))}
          >
            {t(b.title)}
          </button>
        ))}
      </div>
      <p className="wizard-kind-note">
        {[t(kind.description), state.kot ? t('KOT on') : t('No KOT'), state.captain ? t('waiter app on') : t('no waiter app')].join(' · ')}
      </p>
      <div className="wizard-split">
        <div className="wizard-fields">
          <Field label={t('Restaurant name *')}>
            <TextInput autoFocus value={d.restaurant_name} placeholder="Shree Krishna Bhojanalay" onChange={(e) => set('restaurant_name', e.target.value)} />
          </Field>
          <Field label={t('Address')}>
            <TextInput value={d.address} placeholder={t('Shop no, street, city')} onChange={(e) => set('address', e.target.value)} />
          </Field>
          <Field label={t('Phone')}>
            <TextInput value={d.phone} inputMode="tel" onChange={(e) => set('phone', e.target.value.replace(/[^\d+ ]/g, ''))} />
          </Field>
          <Field label={t('Bill number prefix')} hint={t('Bills will be numbered like LM000001')}>
            <TextInput value={d.bill_prefix} maxLength={6} onChange={(e) => set('bill_prefix', e.target.value.toUpperCase().slice(0, 6))} />
          </Field>
          <div className="wizard-switch">
            <Switch on={gst} label={t('We charge GST on bills')} onChange={(on) => set('gst_enabled', on ? '1' : '0')} />
            <span>
              {t('We charge GST on bills')} <span className="wizard-muted">{t('(switch off if not registered for GST)')}</span>
            </span>
          </div>
          {gst ? (
            <Field label={t('GSTIN (optional)')}>
              <TextInput value={d.gstin} placeholder="27ABCDE1234F1Z5" onChange={(e) => set('gstin', e.target.value.toUpperCase())} />
            </Field>
          ) : null}
          <Field label={t('FSSAI licence (optional)')}>
            <TextInput value={d.fssai} onChange={(e) => set('fssai', e.target.value)} />
          </Field>
          <Field label={t('Partner code (optional)')} hint={t('If a Lumvaro partner shop installed this for you')}>
            <TextInput value={d.partner_code} placeholder="PUNE-SAI01" onChange={(e) => set('partner_code', e.target.value.toUpperCase())} />
          </Field>
        </div>
        <figure className="wizard-bill">
          <pre aria-label={t('bill preview')}>
            {billPreview(d).map((line, i) => (
              <span key={i} className={line.bold ? 'wizard-bill-bold' : undefined}>
                {line.text}
                {'\n'}
              </span>
            ))}
          </pre>
          <figcaption>{t('bill preview')}</figcaption>
        </figure>
      </div>
    </section>
  );
}

const kRoles: ReadonlyArray<readonly [StaffRole, string]> = [
  ['cashier', 'Cashier'],
  ['manager', 'Manager'],
  ['captain', 'Captain'],
];

export function OwnerStep({ state, change }: StepProps) {
  const t = useLanguage().t;
  const { settings } = useSettings();
  const hasPin = ownerHasPin(state, settings);
  const digits = (text: string) => text.replace(/\D/g, '').slice(0, 6);
  const setRow = (i: number, patch: Partial<WizardState['staff'][number]>) =>
    change((s) => ({ ...s, staff: s.staff.map((r, j) => (j === i ? { ...r, ...patch } : r)) }));
  const roles = kRoles.filter(([role]) => role !== 'captain' || state.captain);
  return (
    <section>
      <StepHead
        title={state.firstRun ? t('Create your owner login') : t('Owner & staff')}
        text={
          state.firstRun
            ? t('Everyone logs in to Lumvaro with their own PIN. Keep yours secret.')
            : t('Change your name or PIN, or add more staff. Leave the PIN empty to keep it.')
        }
      />
      <div className="wizard-fields wizard-narrow">
        <Field label={t('Owner name *')}>
          <TextInput autoFocus value={state.ownerName} placeholder={t('Your name')} onChange={(e) => change((s) => ({ ...s, ownerName: e.target.value }))} />
        </Field>
        <Field label={state.firstRun && !hasPin ? t('New PIN *') : t('New PIN')} hint={hasPin ? t('Already set — leave empty to keep') : t('4–6 digits')}>
          <TextInput
            type="password"
            inputMode="numeric"
            maxLength={6}
            autoComplete="new-password"
            value={state.pin}
            onChange={(e) => change((s) => ({ ...s, pin: digits(e.target.value) }))}
          />
        </Field>
        <Field label={t('Repeat PIN')}>
          <TextInput
            type="password"
            inputMode="numeric"
            maxLength={6}
            autoComplete="new-password"
            value={state.pin2}
            onChange={(e) => change((s) => ({ ...s, pin2: digits(e.target.value) }))}
          />
        </Field>
      </div>
      <div className="wizard-box">
        <div className="wizard-box-head">
          <strong>{t('Add staff now (optional)')}</strong>
          <Button onClick={() => change((s) => ({ ...s, staff: [...s.staff, { id: null, name: '', role: 'cashier', pin: '', saved: false }] }))}>
            <Plus size={16} aria-hidden /> {t('Add')}
          </Button>
        </div>
        {state.staff.length === 0 ? (
          <p className="wizard-muted">
            {state.captain
              ? t('You can also add cashiers, managers and captains later in Staff.')
              : t('You can also add cashiers, managers later in Staff.')}
          </p>
        ) : (
          <ul className="wizard-staff">
            {state.staff.map((row, i) =>
              row.saved ? (
                <li key={`saved-${row.id ?? i}`} className="wizard-staff-saved">
                  <Check size={16} aria-hidden /> <strong>{row.name}</strong> <span>{t(kRoles.find(([r]) => r === row.role)?.[1] ?? row.role)}</span>
                  <span className="wizard-muted">{t('saved · edit later in Staff')}</span>
                </li>
              ) : (
                <li key={`new-${i}`} className="wizard-staff-row">
                  <TextInput aria-label={t('Name')} placeholder={t('Name')} value={row.name} onChange={(e) => setRow(i, { name: e.target.value })} />
                  <Select aria-label={t('Role')} value={row.role} onChange={(e) => setRow(i, { role: e.target.value as StaffRole })}>
                    {roles.map(([role, label]) => (
                      <option key={role} value={role}>
                        {t(label)}
                      </option>
                    ))}
                  </Select>
                  <TextInput
                    aria-label={t('PIN')}
                    placeholder={t('PIN')}
                    type="password"
                    inputMode="numeric"
                    maxLength={6}
                    value={row.pin}
                    onChange={(e) => setRow(i, { pin: digits(e.target.value) })}
                  />
                  <Button variant="ghost" aria-label={t('Remove')} title={t('Remove')} onClick={() => change((s) => ({ ...s, staff: s.staff.filter((_, j) => j !== i) }))}>
                    <Trash2 size={16} aria-hidden />
                  </Button>
                </li>
              ),
            )}
          </ul>
        )}
      </div>
    </section>
  );
}

export function MenuStep({ state, change, onError }: StepProps & { onError: (error: Message | null) => void }) {
  const t = useLanguage().t;
  const toast = useToast();
  const [opened, setOpened] = useState<{ fileName: string; content: Decoded; existing: Array<{ name: string }> } | null>(null);
  const pick = (choice: MenuChoice) => change((s) => ({ ...s, menuChoice: choice }));

  // The menu stays as it is until the import itself commits: the import replaces it in one go.
  const chooser = useMenuFileChooser((file) => {
    onError(null);
    Promise.all([readMenuFile(file), api.listItems()]).then(
      ([content, items]) => setOpened({ fileName: file.name, content, existing: items ?? [] }),
      (error) => onError({ text: errorText(error) }),
    );
  });
  const copyPrompt = () => copyMenuPrompt(toast, t);
  // The sample menu is what a first run holds until an import replaces it; after that the menu is the owner's.
  const sampleMenu = state.firstRun && !state.imported;
  const imported = async () => {
    setOpened(null);
    const items = await api.listItems().catch(() => null);
    change((s) => ({ ...s, imported: true, itemCount: items ? items.length : s.itemCount }));
  };

  return (
    <section>
      <StepHead title={t('Add your menu')} text={t('Fastest way: scan the menu card with an AI tool and import the CSV.')} />
      <div className="wizard-choices">
        <ChoiceCard
          on={state.menuChoice === 'import'}
          title={t('Import from CSV / AI scan')}
          text={t('Upload the menu photo to ChatGPT, Claude or Gemini with our prompt, then import the CSV.')}
          onPick={() => pick('import')}
        >
          <FileUp size={20} aria-hidden />
        </ChoiceCard>
        {sampleMenu ? (
          <ChoiceCard
            on={state.menuChoice === 'sample'}
            title={t('Start with the sample menu')}
            text={t('{n} demo {n|item|items} to try Lumvaro. Edit or delete {n|it|them} later.', { n: state.itemCount })}
            onPick={() => pick('sample')}
          />
        ) : (
          <ChoiceCard
            on={state.menuChoice === 'keep'}
            title={t('Keep current menu')}
            text={t('{n} {n|item stays as it is|items stay as they are}.', { n: state.itemCount })}
            onPick={() => pick('keep')}
          />
        )}
        <ChoiceCard
          on={state.menuChoice === 'empty'}
          title={t('Start empty, add items later')}
          text={
            state.itemCount === 0
              ? t('The menu has no items now.')
              : sampleMenu
                ? t('Removes the {n} demo {n|item|items}. Add your own in Menu.', { n: state.itemCount })
                : t('Removes all {n} current {n|item|items} and categories.', { n: state.itemCount })
          }
          onPick={() => pick('empty')}
        />
      </div>
      {state.menuChoice === 'import' ? (
        <div className="wizard-box">
          <div className="wizard-row">
            <Button variant="primary" onClick={chooser.open}>
              <Upload size={16} aria-hidden /> {state.imported ? t('Import another file') : t('Choose CSV file')}
            </Button>
            <Button onClick={() => void copyPrompt()}>
              <Copy size={16} aria-hidden /> {t('Copy AI prompt')}
            </Button>
            {chooser.input}
          </div>
          {state.imported ? <p className="wizard-ok">{t('{n} {n|item|items} imported', { n: state.itemCount })}</p> : null}
          <p className="wizard-muted">{t('Columns: category, item, size, price, veg, gst. Menu → Format shows the full template.')}</p>
        </div>
      ) : null}
      {opened ? (
        <MenuImportDialog
          fileName={opened.fileName}
          content={opened.content}
          existing={opened.existing}
          mode="replace"
          onClose={() => setOpened(null)}
          onDone={() => void imported()}
        />
      ) : null}
    </section>
  );
}

export function TablesStep({ state, change }: StepProps) {
  const t = useLanguage().t;
  const locked = !state.replaceTables;
  const setRow = (i: number, patch: Partial<AreaRow>) => change((s) => ({ ...s, areas: s.areas.map((r, j) => (j === i ? { ...r, ...patch } : r)) }));
  const named = state.areas.filter((a) => a.name.trim()).length;
  return (
    <section>
      <StepHead title={t('Set up your tables')} text={t('Add each area with how many tables it has. Names are created automatically (T1, T2…).')} />
      {!state.firstRun ? (
        <label className="wizard-check">
          <input type="checkbox" checked={state.replaceTables} onChange={(e) => change((s) => ({ ...s, replaceTables: e.target.checked }))} />
          {t('Replace my current tables with this layout')}
        </label>
      ) : null}
      <table className={locked ? 'wizard-areas wizard-dim' : 'wizard-areas'}>
        <thead>
          <tr>
            <th>{t('Area')}</th>
            <th>{t('Prefix')}</th>
            <th>{t('Tables')}</th>
            <th>{t('Seats')}</th>
            <th aria-label={t('Remove')} />
          </tr>
        </thead>
        <tbody>
          {state.areas.map((row, i) => (
            <tr key={i}>
              <td>
                <TextInput aria-label={t('Area {n}', { n: i + 1 })} placeholder="Garden" disabled={locked} value={row.name} onChange={(e) => setRow(i, { name: e.target.value })} />
              </td>
              <td>
                <TextInput
                  aria-label={t('Prefix of area {n}', { n: i + 1 })}
                  disabled={locked}
                  maxLength={4}
                  value={row.prefix}
                  onChange={(e) => setRow(i, { prefix: e.target.value.toUpperCase().slice(0, 4) })}
                />
              </td>
              <td>
                <TextInput
                  aria-label={t('Tables in area {n}', { n: i + 1 })}
                  type="number"
                  min={1}
                  max={200}
                  disabled={locked}
                  value={row.count}
                  onChange={(e) => setRow(i, { count: e.target.value })}
                />
              </td>
              <td>
                <TextInput
                  aria-label={t('Seats in area {n}', { n: i + 1 })}
                  type="number"
                  min={1}
                  disabled={locked}
                  value={row.seats}
                  onChange={(e) => setRow(i, { seats: e.target.value })}
                />
              </td>
              <td>
                <Button
                  variant="ghost"
                  disabled={locked}
                  aria-label={t('Remove area {n}', { n: i + 1 })}
                  title={t('Remove')}
                  onClick={() => change((s) => ({ ...s, areas: s.areas.filter((_, j) => j !== i) }))}
                >
                  <Trash2 size={16} aria-hidden />
                </Button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <Button disabled={locked} onClick={() => change((s) => ({ ...s, areas: addArea(s.areas) }))}>
        <Plus size={16} aria-hidden /> {t('Add area')}
      </Button>
      <div className="wizard-chips" aria-hidden>
        {state.areas.map((row, i) => (
          <div key={i} className="wizard-chip-row">
            {Array.from({ length: Math.min(Math.max(Number(row.count) || 0, 0), 30) }, (_, n) => (
              <span key={n} className="wizard-chip">
                {row.prefix}
                {n + 1}
              </span>
            ))}
          </div>
        ))}
      </div>
      <p className="wizard-muted">
        {t('{tables} {tables|table|tables} in {areas} {areas|area|areas}. Area-wise pricing (e.g. AC hall +₹10) can be set later in Table Setup.', {
          tables: tableTotal(state.areas),
          areas: named,
        })}
      </p>
    </section>
  );
}

export function PrinterStep({ state, change, onError }: StepProps & { onError: (error: Message | null) => void }) {
  const t = useLanguage().t;
  const toast = useToast();
  const { settings } = useSettings();
  const p = state.printer;
  const [printers, setPrinters] = useState<string[] | null>(null);
  const set = (patch: Partial<PrinterForm>) => change((s) => ({ ...s, printer: { ...s.printer, ...patch } }));

  useEffect(() => {
    if (p.type !== 'usb' || printers !== null) return;
    let live = true;
    api.listPrinters().then(
      (list) => live && setPrinters(list ?? []),
      () => live && setPrinters([]),
    );
    return () => {
      live = false;
    };
  }, [p.type, printers]);

  const testPage = async () => {
    onError(null);
    const width = p.width === '32' ? 32 : 48;
    const lines = [
      printLine(state.details.restaurant_name || 'Lumvaro', { center: true, bold: true, large: true }),
      printLine('Printer is working!', { center: true }),
      printLine('-'.repeat(width)),
    ];
    try {
      await printLines(lines, { ...settings, ...printerWrites(p) });
      toast(t('Test page sent'), 'ok');
    } catch (error) {
      onError({ text: errorText(error) });
    }
  };

  return (
    <section>
      <StepHead
        title={t('Connect your bill printer')}
        text={t('USB and network (LAN) thermal printers both print silently. Kitchen printers for KOT can be added later in Settings.')}
      />
      <div className="wizard-choices">
        <ChoiceCard on={p.type === 'usb'} title={t('USB thermal printer')} text={t('Plugged into this computer.')} onPick={() => set({ type: 'usb' })} />
        <ChoiceCard
          on={p.type === 'lan'}
          title={t('Network thermal printer')}
          text={t('Connected to the router (LAN).')}
          onPick={() => set({ type: 'lan', host: p.host || '192.168.1.100' })}
        />
        <ChoiceCard on={p.type === 'dialog'} title={t('Print dialog')} text={t('Any other printer.')} onPick={() => set({ type: 'dialog' })} />
      </div>
      <div className="wizard-fields wizard-narrow">
        {p.type === 'usb' ? (
          <div className="wizard-row wizard-row-end">
            <Field label={t('USB printer')} hint={t('Add the printer in the system\'s printer settings (CUPS) first — if it asks for a driver, choose "Raw" — then pick it here.')}>
              <Select value={p.name} onChange={(e) => set({ name: e.target.value })}>
                <option value="">{printers === null ? t('Loading…') : printers.length === 0 ? t('No printers installed') : t('Choose a printer')}</option>
                {(printers ?? []).map((name) => (
                  <option key={name} value={name}>
                    {name}
                  </option>
                ))}
              </Select>
            </Field>
            <Button onClick={() => setPrinters(null)}>{t('Refresh list')}</Button>
          </div>
        ) : null}
        {p.type === 'lan' ? (
          <div className="wizard-row">
            <Field label={t('Printer IP address')} hint={t("Printed on the printer's self-test page")}>
              <TextInput value={p.host} onChange={(e) => set({ host: e.target.value })} />
            </Field>
            <Field label={t('Port')}>
              <TextInput value={p.port} inputMode="numeric" width={110} onChange={(e) => set({ port: e.target.value })} />
            </Field>
          </div>
        ) : null}
        <Field label={t('Paper width')}>
          <Select value={p.width} onChange={(e) => set({ width: e.target.value })}>
            <option value="48">{t('80 mm (most common)')}</option>
            <option value="32">{t('58 mm (small)')}</option>
          </Select>
        </Field>
        <div>
          <Button onClick={() => void testPage()}>{t('Print a test page')}</Button>
        </div>
      </div>
    </section>
  );
}

export function PaymentsStep({ state, change }: StepProps) {
  const t = useLanguage().t;
  const link = testUpiLink(state.upiId, state.upiName, state.details.restaurant_name);
  const png = useQr(link, 150);
  return (
    <section>
      <StepHead
        title={t('Accept UPI payments')}
        text={t('We print a QR with the exact bill amount; customers scan it with any UPI app. Optional.')}
      />
      <div className="wizard-split">
        <div className="wizard-fields">
          <Field label={t('UPI ID (VPA)')}>
            <TextInput value={state.upiId} placeholder="yourshop@okaxis" onChange={(e) => change((s) => ({ ...s, upiId: e.target.value.trim() }))} />
          </Field>
          <Field label={t('Name shown in the UPI app')}>
            <TextInput value={state.upiName} placeholder={state.details.restaurant_name} onChange={(e) => change((s) => ({ ...s, upiName: e.target.value }))} />
          </Field>
          <div className="wizard-switch">
            <Switch on={state.printQr} label={t('Print UPI QR on bills')} onChange={(on) => change((s) => ({ ...s, printQr: on }))} />
            <span>{t('Print UPI QR on bills')}</span>
          </div>
        </div>
        {link ? (
          <figure className="wizard-qr">
            {png ? <img src={png} width={150} height={150} alt={t('Scan to test with ₹1')} /> : <span className="wizard-qr-wait" />}
            <figcaption>{t('Scan to test with ₹1')}</figcaption>
          </figure>
        ) : (
          <div className="wizard-qr-empty">{t('QR appears when the UPI ID looks right')}</div>
        )}
      </div>
    </section>
  );
}

export function DoneStep({ state }: { state: WizardState }) {
  const t = useLanguage().t;
  const name = firstWord(state.ownerName);
  const tables = summaryTables(state);
  const [waiterLink, setWaiterLink] = useState<string | null>(null);
  const png = useQr(waiterLink, 140);
  const { settings } = useSettings();
  const backupsOn = settings.auto_backup !== '0';
  // The folder the program itself will write to, asked of it rather than guessed here.
  const [backupFolder, setBackupFolder] = useState<string | null>(null);

  useEffect(() => {
    if (!backupsOn) return;
    let live = true;
    api.backupFolder().then(
      (folder) => live && setBackupFolder(folder),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [backupsOn]);

  useEffect(() => {
    if (!state.captain) return;
    let live = true;
    api.lanInfo().then(
      (info) => {
        if (live && info?.running && info.ip) setWaiterLink(`http://${info.ip}:${info.port}/`);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [state.captain]);

  const host = networkPrinter(state.printer);
  const rows: Array<[string, string]> = [
    [t('Restaurant'), state.details.restaurant_name],
    [t('Type'), t(bizOf(state.biz).title)],
    [t('Kitchen tickets (KOT)'), state.kot ? t('On') : t('Off — simple billing')],
    [t('Captains / waiter app'), state.captain ? t('On') : t('Off')],
    [t('Menu'), t('{n} {n|item|items}', { n: state.itemCount })],
    ...(tables > 0 ? [[t('Tables'), t('{n} {n|table|tables}', { n: tables })] as [string, string]] : []),
    [t('Printer'), host ? t('Network {host}', { host }) : t('Print dialog')],
    [t('UPI QR'), state.upiId.trim() || t('Not set')],
    [t('Daily backup'), !backupsOn ? t('Off') : backupFolder ? t('On ({folder})', { folder: backupFolder }) : t('On')],
  ];
  return (
    <section>
      <StepHead
        title={name ? t("You're all set, {name}!", { name }) : t("You're all set!")}
        text={state.firstRun ? t('Log in with your new PIN and create your first bill.') : t('Your changes are saved.')}
      />
      <div className="wizard-split">
        <dl className="wizard-summary">
          {rows.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        {waiterLink && png ? (
          <figure className="wizard-qr">
            <img src={png} width={140} height={140} alt={t('Waiter app')} />
            <figcaption>
              <strong>{t('Waiter app')}</strong>
              <span className="wizard-select">{waiterLink}</span>
              <span>{t('Waiters scan this on the restaurant Wi-Fi.')}</span>
            </figcaption>
          </figure>
        ) : null}
      </div>
      <p className="wizard-muted">{t('You can change everything later in Settings, or run this setup again from Settings → Restaurant.')}</p>
    </section>
  );
}
