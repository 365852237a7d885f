// The set-up wizard's rules: its state, the steps a business has, the draft
// kept across a restart, and what each step writes to the program. No React here.
import { printerMode } from '../../shared/printing';
import type { Settings, TablesArea, User } from '../../shared/records';

export type BizId = 'restaurant' | 'cafe' | 'takeaway' | 'cloud' | 'bar';
export type MenuChoice = 'sample' | 'keep' | 'import' | 'empty';
export type StepId = 'welcome' | 'details' | 'owner' | 'menu' | 'tables' | 'printer' | 'payments' | 'done';
export type StaffRole = 'cashier' | 'manager' | 'captain';

// Rows the owner can remove are told apart by a key of their own, never by
// their place: removing one must not hand its text boxes to the next.
let lastRowKey = 0;

/** A key no other row of this page has. */
export function rowKey(): number {
  lastRowKey += 1;
  return lastRowKey;
}

export interface AreaRow {
  key: number;
  name: string;
  prefix: string;
  count: string;
  seats: string;
}

export interface BizKind {
  id: BizId;
  title: string;
  description: string;
  kot: boolean;
  captain: boolean;
  packing: string;
  delivery: string;
  areas: ReadonlyArray<readonly [string, string, number, number]>;
}

export const bizKinds: readonly BizKind[] = [
  {
    id: 'restaurant',
    title: 'Restaurant',
    description: 'Dine-in with tables, waiters and a kitchen',
    kot: true,
    captain: true,
    packing: '0',
    delivery: '0',
    areas: [
      ['AC Hall', 'T', 8, 4],
      ['Non AC', 'N', 6, 4],
    ],
  },
  { id: 'cafe', title: 'Café / QSR', description: 'Counter orders, a few tables', kot: true, captain: false, packing: '0', delivery: '0', areas: [['Main', 'C', 6, 2]] },
  {
    id: 'takeaway',
    title: 'Takeaway / Sweets / Bakery',
    description: 'Counter billing only, no tables',
    kot: false,
    captain: false,
    packing: '10',
    delivery: '0',
    areas: [],
  },
  { id: 'cloud', title: 'Cloud kitchen', description: 'Delivery and pick-up orders', kot: true, captain: false, packing: '15', delivery: '30', areas: [] },
  {
    id: 'bar',
    title: 'Bar / Lounge',
    description: 'Tables, captains, separate bar orders',
    kot: true,
    captain: true,
    packing: '0',
    delivery: '0',
    areas: [
      ['Bar', 'B', 6, 4],
      ['Lounge', 'L', 4, 4],
    ],
  },
];

export function bizOf(id: string | undefined): BizKind {
  return bizKinds.find((b) => b.id === id) ?? bizKinds[0];
}

export function hasTables(id: BizId): boolean {
  return id === 'restaurant' || id === 'cafe' || id === 'bar';
}

export function areasOf(id: string | undefined): AreaRow[] {
  return bizOf(id).areas.map(([name, prefix, count, seats]) => ({ key: rowKey(), name, prefix, count: String(count), seats: String(seats) }));
}

export const stepTitles: Record<StepId, string> = {
  welcome: 'Welcome',
  details: 'Restaurant',
  owner: 'Owner & staff',
  menu: 'Menu',
  tables: 'Tables',
  printer: 'Printer',
  payments: 'Payments',
  done: 'Done',
};

export function stepsOf(biz: BizId): StepId[] {
  return ['welcome', 'details', 'owner', 'menu', ...(hasTables(biz) ? (['tables'] as const) : []), 'printer', 'payments', 'done'];
}

/** The step at the index, or the last one when the index is beyond the list. */
export function currentStep(state: Pick<WizardState, 'step' | 'biz'>): StepId {
  const steps = stepsOf(state.biz);
  return steps[Math.min(Math.max(state.step, 0), steps.length - 1)];
}

export interface Details {
  restaurant_name: string;
  address: string;
  phone: string;
  gstin: string;
  fssai: string;
  bill_prefix: string;
  gst_enabled: string;
  partner_code: string;
}

export interface StaffRow {
  key: number;
  id: number | null;
  name: string;
  role: StaffRole;
  pin: string;
  saved: boolean;
}

export interface PrinterForm {
  type: 'usb' | 'lan' | 'dialog';
  name: string;
  host: string;
  port: string;
  width: string;
}

export interface WizardState {
  firstRun: boolean;
  step: number;
  details: Details;
  biz: BizId;
  kot: boolean;
  captain: boolean;
  packing: string;
  delivery: string;
  owner: User | null;
  ownerName: string;
  pin: string;
  pin2: string;
  staff: StaffRow[];
  menuChoice: MenuChoice;
  imported: boolean;
  itemCount: number;
  areas: AreaRow[];
  replaceTables: boolean;
  printer: PrinterForm;
  upiId: string;
  upiName: string;
  printQr: boolean;
  pinChosen: boolean;
  loaded: boolean;
}

// The values a fresh installation is seeded with, which a first run does not offer as the user's own.
const kSampleName = 'Lumvaro Restaurant';
const kSampleAddress = 'Shop 1, Main Road, Pune';
const kSamplePhone = '9876543210';

function isBizId(id: unknown): id is BizId {
  return bizKinds.some((b) => b.id === id);
}

export function initialState(settings: Settings, firstRun: boolean): WizardState {
  const s = (key: string) => settings[key] ?? '';
  const blankSample = (key: string, sample: string) => (firstRun && s(key) === sample ? '' : s(key));
  const biz: BizId = isBizId(settings.business_type) ? settings.business_type : 'restaurant';
  const printerType = settings.printer_type === 'usb' || settings.printer_type === 'lan' || settings.printer_type === 'dialog'
    ? settings.printer_type
    : s('printer_host').trim()
      ? 'lan'
      : 'usb';
  return {
    firstRun,
    step: 0,
    details: {
      restaurant_name: blankSample('restaurant_name', kSampleName),
      address: blankSample('address', kSampleAddress),
      phone: blankSample('phone', kSamplePhone),
      gstin: s('gstin'),
      fssai: s('fssai'),
      bill_prefix: settings.bill_prefix ?? 'LM',
      gst_enabled: settings.gst_enabled ?? '1',
      partner_code: s('partner_code'),
    },
    biz,
    kot: settings.kot_enabled !== '0',
    captain: settings.captain_enabled !== '0',
    packing: settings.packing_charge || '0',
    delivery: settings.delivery_charge || '0',
    owner: null,
    ownerName: '',
    pin: '',
    pin2: '',
    staff: [],
    menuChoice: firstRun ? 'sample' : 'keep',
    imported: false,
    itemCount: 0,
    areas: areasOf('restaurant'),
    replaceTables: firstRun,
    printer: { type: printerType, name: s('printer_name'), host: s('printer_host'), port: settings.printer_port || '9100', width: settings.paper_width || '48' },
    upiId: s('upi_id'),
    upiName: s('upi_name'),
    printQr: settings.print_upi_qr !== '0',
    pinChosen: false,
    loaded: false,
  };
}

function isActive(user: User): boolean {
  return user.active === true || user.active === 1;
}

export function staffRows(users: readonly User[]): StaffRow[] {
  return users
    .filter((u) => isActive(u) && u.role !== 'owner')
    .map((u) => ({ key: rowKey(), id: u.id, name: u.name, role: u.role as StaffRole, pin: '', saved: true }));
}

/** Draft kept across a restart: only the choices that no step has written yet. */
export function draftText(state: WizardState): string {
  const areas = state.areas.map(({ name, prefix, count, seats }) => ({ name, prefix, count, seats }));
  return JSON.stringify({ step: state.step, biz: state.biz, menuChoice: state.menuChoice, imported: state.imported, areas });
}

function draftAreas(value: unknown): AreaRow[] | null {
  if (!Array.isArray(value)) return null;
  return value.map((row: unknown) => {
    const r = (row && typeof row === 'object' ? row : {}) as Record<string, unknown>;
    const text = (v: unknown, fallback: string) => (typeof v === 'string' || typeof v === 'number' ? String(v) : fallback);
    return { key: rowKey(), name: text(r.name, ''), prefix: text(r.prefix, ''), count: text(r.count, ''), seats: text(r.seats, '') };
  });
}

/** What opening the wizard learns: the users, the item count and (first run) the draft. */
export function opened(state: WizardState, settings: Settings, users: readonly User[], itemCount: number): WizardState {
  const owner = users.find((u) => u.role === 'owner' && isActive(u)) ?? null;
  const next: WizardState = {
    ...state,
    owner,
    ownerName: owner && !(state.firstRun && owner.name === 'Owner') ? owner.name : '',
    staff: staffRows(users),
    itemCount,
    loaded: true,
  };
  const draft = state.firstRun ? (settings.setup_draft ?? '') : '';
  if (draft) {
    let parsed: unknown = null;
    try {
      parsed = JSON.parse(draft);
    } catch {
      return next;
    }
    if (!parsed || typeof parsed !== 'object') return next;
    const d = parsed as Record<string, unknown>;
    if (isBizId(d.biz)) {
      next.biz = d.biz;
      // A kind picked but not yet written by the details step: its switches
      // were the kind's own when it was picked, not the stored ones.
      if (d.biz !== (settings.business_type ?? '')) {
        const kind = bizOf(d.biz);
        Object.assign(next, { kot: kind.kot, captain: kind.captain, packing: kind.packing, delivery: kind.delivery });
      }
    }
    const areas = draftAreas(d.areas);
    if (areas) next.areas = areas;
    if (d.menuChoice === 'sample' || d.menuChoice === 'keep' || d.menuChoice === 'import' || d.menuChoice === 'empty') next.menuChoice = d.menuChoice;
    if (d.imported === true) next.imported = true;
    if (typeof d.step === 'number' && Number.isFinite(d.step)) next.step = Math.max(0, Math.floor(d.step));
    return next;
  }
  if (settings.business_type) next.areas = areasOf(settings.business_type);
  return next;
}

export function chooseBiz(state: WizardState, id: BizId): WizardState {
  if (id === state.biz) return state;
  const kind = bizOf(id);
  return { ...state, biz: id, kot: kind.kot, captain: kind.captain, packing: kind.packing, delivery: kind.delivery, areas: areasOf(id) };
}

/** Moves by `delta` steps, kept between the first and the last. */
export function move(state: WizardState, delta: number): WizardState {
  const last = stepsOf(state.biz).length - 1;
  return { ...state, step: Math.min(Math.max(Math.min(state.step, last) + delta, 0), last) };
}

export function ownerHasPin(state: WizardState, settings: Settings): boolean {
  return !state.firstRun || settings.pin_hint === '0' || state.pinChosen;
}

export function isPin(text: string): boolean {
  return /^\d{4,6}$/.test(text);
}

export function pinPasses(state: WizardState, settings: Settings): boolean {
  if (state.pin === '' && ownerHasPin(state, settings)) return true;
  return isPin(state.pin) && state.pin === state.pin2;
}

/** Why the owner's PIN fields do not pass, or null when they do. */
function pinProblem(state: WizardState, settings: Settings): string | null {
  if (pinPasses(state, settings)) return null;
  return state.pin === state.pin2 ? 'Choose a 4 to 6 digit PIN.' : "The two PINs don't match.";
}

/** The message a step's own check refuses with, or null. */
export function stepProblem(step: StepId, state: WizardState, settings: Settings): string | null {
  if (step === 'details' && !state.details.restaurant_name.trim()) return 'Enter the restaurant name.';
  if (step === 'owner') {
    if (!state.ownerName.trim()) return "Enter the owner's name.";
    const pin = pinProblem(state, settings);
    if (pin) return pin;
  }
  if (step === 'menu' && state.menuChoice === 'import' && !state.imported) return 'Choose your CSV file, or pick another option.';
  return null;
}

/**
 * Why the step's Continue is off (an English text), or null while it is on.
 * A first run goes no further than the owner step until the owner has a PIN
 * of their own: the till must not be left open to the default PIN.
 */
export function continueHeld(step: StepId, state: WizardState, settings: Settings): string | null {
  if (state.firstRun && step === 'owner') return pinProblem(state, settings);
  return null;
}

const numberText = (text: string) => {
  const n = Number(text);
  return text.trim() !== '' && Number.isFinite(n) ? String(n) : '0';
};

export interface DetailsWrites {
  details: Record<string, string>;
  /** The kind's switches, or null when they are left as stored. */
  switches: Record<string, string> | null;
  /** A first run of a kind without tables removes the sample floor. */
  clearTables: boolean;
}

export function detailsWrites(state: WizardState, settings: Settings): DetailsWrites {
  const d = state.details;
  const changedKind = state.biz !== (settings.business_type ?? '');
  return {
    details: {
      restaurant_name: d.restaurant_name.trim(),
      address: d.address,
      phone: d.phone,
      gstin: d.gstin,
      fssai: d.fssai,
      bill_prefix: d.bill_prefix.trim().toUpperCase(),
      gst_enabled: d.gst_enabled,
      business_type: state.biz,
      partner_code: d.partner_code.trim().toUpperCase(),
    },
    switches:
      state.firstRun || changedKind
        ? {
            kot_enabled: state.kot ? '1' : '0',
            captain_enabled: state.captain ? '1' : '0',
            packing_charge: numberText(state.packing),
            delivery_charge: numberText(state.delivery),
          }
        : null,
    clearTables: state.firstRun && !hasTables(state.biz),
  };
}

export function tablesArgs(areas: readonly AreaRow[]): TablesArea[] {
  return areas.map((a) => {
    const count = Number(a.count);
    const seats = Number(a.seats);
    return {
      name: a.name,
      prefix: a.prefix,
      count: Number.isFinite(count) && a.count.trim() !== '' ? count : 0,
      seats: Number.isFinite(seats) && seats !== 0 ? seats : 4,
    };
  });
}

export function printerWrites(p: PrinterForm): Record<string, string> {
  return { printer_type: p.type, printer_name: p.name, printer_host: p.host.trim(), printer_port: p.port || '9100', paper_width: p.width };
}

/** The address of the network printer that bills will go to, or null for any other kind. */
export function networkPrinter(p: PrinterForm): string | null {
  const writes = printerWrites(p);
  return printerMode(writes) === 'lan' ? writes.printer_host : null;
}

export function paymentsWrites(state: WizardState, settings: Settings): Record<string, string> {
  return {
    upi_id: state.upiId.trim(),
    upi_name: state.upiName.trim(),
    print_upi_qr: !state.printQr ? '0' : settings.print_upi_qr === 'all' ? 'all' : '1',
  };
}

export function addArea(areas: readonly AreaRow[]): AreaRow[] {
  const prefix = String.fromCharCode('A'.charCodeAt(0) + (areas.length % 26));
  return [...areas, { key: rowKey(), name: '', prefix, count: '4', seats: '4' }];
}

// The program's own cap on one area's tables.
const kMaxTables = 200;

/** The tables `setup_tables` makes of the rows: none for an area without a name, at most 200 in one. */
export function tableTotal(areas: readonly AreaRow[]): number {
  return tablesArgs(areas)
    .filter((a) => a.name.trim() !== '')
    .reduce((sum, a) => sum + Math.min(Math.max(a.count, 0), kMaxTables), 0);
}

/** The summary's tables: only those this run lays out, so a floor left as it was is not miscounted. */
export function summaryTables(state: Pick<WizardState, 'biz' | 'areas' | 'replaceTables'>): number {
  return hasTables(state.biz) && state.replaceTables ? tableTotal(state.areas) : 0;
}

const kUpiId = /^[A-Za-z0-9_.-]+@[A-Za-z0-9_.-]+$/;

/** The ₹1 test payment's address, or null while the UPI id does not look right. */
export function testUpiLink(upiId: string, upiName: string, restaurantName: string): string | null {
  const id = upiId.trim();
  if (!kUpiId.test(id)) return null;
  const params = [
    ['pa', id],
    ['pn', upiName.trim() || restaurantName.trim() || 'Restaurant'],
    ['am', '1.00'],
    ['cu', 'INR'],
    ['tn', 'Lumvaro test'],
  ];
  return `upi://pay?${params.map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&')}`;
}

const kPaper = 32;
const centre = (text: string) => {
  const cut = text.slice(0, kPaper);
  return ' '.repeat(Math.floor((kPaper - cut.length) / 2)) + cut;
};
const spread = (left: string, right: string) => left + ' '.repeat(Math.max(1, kPaper - left.length - right.length)) + right;

export interface PreviewLine {
  text: string;
  bold?: boolean;
}

/** The sample bill beside the details, 32 characters wide. */
export function billPreview(d: Details): PreviewLine[] {
  const gst = d.gst_enabled !== '0';
  const lines: PreviewLine[] = [{ text: centre(d.restaurant_name || 'Your Restaurant'), bold: true }];
  if (d.address) lines.push({ text: centre(d.address) });
  if (d.phone) lines.push({ text: centre(`Ph: ${d.phone}`) });
  if (gst && d.gstin) lines.push({ text: centre(`GSTIN: ${d.gstin}`) });
  if (d.fssai) lines.push({ text: centre(`FSSAI: ${d.fssai}`) });
  lines.push(
    { text: '-'.repeat(kPaper) },
    { text: spread(`Bill: ${d.bill_prefix.toUpperCase() || 'LM'}000001`, '12:45') },
    { text: '-'.repeat(kPaper) },
    { text: spread('Paneer Tikka x1', '260.00') },
    { text: spread('Butter Naan x2', '120.00') },
    { text: '='.repeat(kPaper) },
    { text: spread('GRAND TOTAL', 'Rs 399.00'), bold: true },
  );
  return lines;
}

/** The summary heading's name: the owner name's first word. */
export function firstWord(name: string): string {
  return name.trim().split(/\s+/)[0] ?? '';
}

/** What happens in the wizard; each step sends these and the reducer alone changes the state. */
export type WizardEvent =
  | { type: 'opened'; settings: Settings; users: readonly User[]; itemCount: number }
  | { type: 'continued'; state: WizardState }
  | { type: 'moved'; delta: number }
  | { type: 'bizChosen'; biz: BizId }
  | { type: 'detailEdited'; key: keyof Details; value: string }
  | { type: 'ownerNameEdited'; value: string }
  | { type: 'pinEdited'; value: string }
  | { type: 'pinRepeated'; value: string }
  | { type: 'staffAdded' }
  | { type: 'staffEdited'; key: number; patch: Partial<Pick<StaffRow, 'name' | 'role' | 'pin'>> }
  | { type: 'staffRemoved'; key: number }
  | { type: 'menuChosen'; choice: MenuChoice }
  | { type: 'menuImported'; itemCount: number | null }
  | { type: 'replaceTablesSet'; on: boolean }
  | { type: 'areaAdded' }
  | { type: 'areaEdited'; key: number; patch: Partial<Omit<AreaRow, 'key'>> }
  | { type: 'areaRemoved'; key: number }
  | { type: 'printerEdited'; patch: Partial<PrinterForm> }
  | { type: 'upiIdEdited'; value: string }
  | { type: 'upiNameEdited'; value: string }
  | { type: 'printQrSet'; on: boolean };

const pinDigits = (text: string) => text.replace(/\D/g, '').slice(0, 6);

export function wizardReducer(state: WizardState, event: WizardEvent): WizardState {
  switch (event.type) {
    case 'opened':
      return opened(state, event.settings, event.users, event.itemCount);
    case 'continued':
      return event.state;
    case 'moved':
      return move(state, event.delta);
    case 'bizChosen':
      return chooseBiz(state, event.biz);
    case 'detailEdited':
      return { ...state, details: { ...state.details, [event.key]: event.value } };
    case 'ownerNameEdited':
      return { ...state, ownerName: event.value };
    case 'pinEdited':
      return { ...state, pin: pinDigits(event.value) };
    case 'pinRepeated':
      return { ...state, pin2: pinDigits(event.value) };
    case 'staffAdded':
      return { ...state, staff: [...state.staff, { key: rowKey(), id: null, name: '', role: 'cashier', pin: '', saved: false }] };
    case 'staffEdited': {
      const patch = event.patch.pin === undefined ? event.patch : { ...event.patch, pin: pinDigits(event.patch.pin) };
      return { ...state, staff: state.staff.map((row) => (row.key === event.key ? { ...row, ...patch } : row)) };
    }
    case 'staffRemoved':
      return { ...state, staff: state.staff.filter((row) => row.key !== event.key) };
    case 'menuChosen':
      return { ...state, menuChoice: event.choice };
    case 'menuImported':
      return { ...state, imported: true, itemCount: event.itemCount ?? state.itemCount };
    case 'replaceTablesSet':
      return { ...state, replaceTables: event.on };
    case 'areaAdded':
      return { ...state, areas: addArea(state.areas) };
    case 'areaEdited':
      return { ...state, areas: state.areas.map((row) => (row.key === event.key ? { ...row, ...event.patch } : row)) };
    case 'areaRemoved':
      return { ...state, areas: state.areas.filter((row) => row.key !== event.key) };
    case 'printerEdited':
      return { ...state, printer: { ...state.printer, ...event.patch } };
    case 'upiIdEdited':
      return { ...state, upiId: event.value.trim() };
    case 'upiNameEdited':
      return { ...state, upiName: event.value };
    case 'printQrSet':
      return { ...state, printQr: event.on };
  }
}
