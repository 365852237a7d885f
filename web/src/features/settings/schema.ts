import type { Settings } from '../../shared/records';
// The settings the settings screen edits, and the list of what the cashier
// changed but has not saved yet. Every value is text; a setting missing from
// the database counts as its default here, so a screen that merely shows the
// default never reports a change.

export interface SettingSpec {
  key: string;
  label: string;
  /** Assumed when the setting is missing. */
  fallback: string;
  /** Labels of a fixed set of values. */
  values?: Readonly<Record<string, string>>;
  /** How a value is shown when it has no fixed label. */
  format?: (value: string) => { text: string; n?: number };
}

const yesNo = { '1': 'Yes', '0': 'No' } as const;
const onOff = { '1': 'On', '0': 'Off' } as const;

/** In the order the change list shows them. */
export const settingsSchema: readonly SettingSpec[] = [
  { key: 'restaurant_name', label: 'Restaurant name', fallback: '' },
  { key: 'address', label: 'Address', fallback: '' },
  { key: 'phone', label: 'Phone', fallback: '' },
  { key: 'gstin', label: 'GSTIN', fallback: '' },
  { key: 'fssai', label: 'FSSAI No.', fallback: '' },
  { key: 'bill_prefix', label: 'Bill number prefix', fallback: '' },
  { key: 'bill_fy_reset', label: 'Bill numbers', fallback: '0', values: { '0': 'Continuous', '1': 'Restart every 1 April' } },
  { key: 'bill_footer', label: 'Bill footer', fallback: '' },
  {
    key: 'require_approval',
    label: 'Manager approval for cashiers',
    fallback: '1',
    values: { '1': 'Required (recommended)', '0': 'Not required' },
  },
  {
    key: 'auto_lock_minutes',
    label: 'Auto-lock after inactivity',
    fallback: '0',
    format: (value) => (value === '0' ? { text: 'Never' } : { text: '{n} {n|minute|minutes}', n: Number(value) }),
  },
  { key: 'expense_categories', label: 'Expense categories', fallback: '' },
  { key: 'cash_move_reasons', label: 'Pay in / pay out reasons', fallback: '' },
  { key: 'service_charge_percent', label: 'Service charge % (dine-in only)', fallback: '0' },
  { key: 'packing_charge', label: 'Packing charge ₹ (pick up & delivery)', fallback: '0' },
  { key: 'delivery_charge', label: 'Delivery charge ₹', fallback: '0' },
  { key: 'upi_id', label: 'UPI ID (VPA)', fallback: '' },
  { key: 'upi_name', label: 'Payee name', fallback: '' },
  {
    key: 'print_upi_qr',
    label: 'Print UPI QR on',
    fallback: '1',
    values: { all: 'Every bill (also after settling)', '1': 'Unpaid bills only', '0': "Don't print" },
  },
  { key: 'loyalty_enabled', label: 'Loyalty points', fallback: '0', values: onOff },
  { key: 'loyalty_earn_per_100', label: 'Points per ₹100 paid', fallback: '5' },
  { key: 'loyalty_point_value', label: 'Value of 1 point (₹)', fallback: '1' },
  { key: 'loyalty_min_redeem', label: 'Redeem from (points)', fallback: '100' },
  { key: 'review_url', label: 'Google review link', fallback: '' },
  { key: 'print_review_qr', label: 'Print review QR on bills', fallback: '0', values: yesNo },
  { key: 'whatsapp_bill', label: 'After settling a bill', fallback: 'ask', values: { ask: 'Ask to send it on WhatsApp', off: "Don't ask" } },
  { key: 'whatsapp_open', label: 'Open WhatsApp in', fallback: 'web', values: { web: 'WhatsApp Web (browser)', app: 'WhatsApp app on this PC' } },
  { key: 'feedback_enabled', label: 'Ask customers to rate', fallback: '1', values: yesNo },
  { key: 'whatsapp_link', label: 'Send the bill as a link', fallback: '1', values: yesNo },
  { key: 'whatsapp_image', label: 'Attach bill image', fallback: '0', values: yesNo },
  {
    key: 'printer_type',
    label: 'Connected by',
    fallback: '',
    values: {
      usb: 'USB thermal printer (silent)',
      lan: 'LAN / network thermal printer (silent)',
      dialog: 'Normal print dialog (any printer)',
    },
  },
  { key: 'printer_name', label: 'USB printer', fallback: '' },
  { key: 'printer_status_check', label: 'Check printer before printing', fallback: '1', values: onOff },
  { key: 'printer_host', label: 'LAN printer IP', fallback: '' },
  { key: 'printer_port', label: 'Port', fallback: '9100' },
  { key: 'paper_width', label: 'Paper width', fallback: '48', values: { '48': '80 mm (48 chars)', '32': '58 mm (32 chars)' } },
  { key: 'print_kot', label: 'Auto-print KOT', fallback: '1', values: yesNo },
  { key: 'lan_enabled', label: 'Local server', fallback: '1', values: onOff },
  { key: 'lan_port', label: 'Local server port', fallback: '8787' },
  { key: 'auto_backup', label: 'Daily backup when Lumvaro starts', fallback: '1', values: onOff },
  { key: 'backup_dir', label: 'Backup folder', fallback: '' },
  { key: 'backup_keep', label: 'Keep last', fallback: '30', format: (value) => ({ text: '{n} {n|backup|backups}', n: Number(value) }) },
  { key: 'cloud_backup', label: 'Back up to the Lumvaro cloud', fallback: '1', values: onOff },
  { key: 'menu_about', label: 'About the restaurant', fallback: '' },
  { key: 'menu_hours', label: 'Opening hours', fallback: '' },
  { key: 'menu_map_url', label: 'Google Maps link', fallback: '' },
  { key: 'menu_instagram', label: 'Instagram', fallback: '' },
];

/** The keys each card saves with its own "Save". */
export const sections = {
  restaurant: ['restaurant_name', 'address', 'phone', 'gstin', 'fssai', 'bill_prefix', 'bill_fy_reset', 'bill_footer'],
  security: ['require_approval', 'auto_lock_minutes', 'expense_categories', 'cash_move_reasons'],
  charges: ['service_charge_percent', 'packing_charge', 'delivery_charge'],
  upi: ['upi_id', 'upi_name', 'print_upi_qr'],
  loyalty: ['loyalty_enabled', 'loyalty_earn_per_100', 'loyalty_point_value', 'loyalty_min_redeem'],
  reviews: ['review_url', 'print_review_qr'],
  whatsapp: ['whatsapp_bill', 'whatsapp_open', 'feedback_enabled', 'whatsapp_link', 'whatsapp_image'],
  printer: ['printer_type', 'printer_name', 'printer_status_check', 'printer_host', 'printer_port', 'paper_width', 'print_kot'],
  server: ['lan_enabled', 'lan_port'],
  backup: ['auto_backup', 'backup_dir', 'backup_keep'],
  cloud: ['cloud_backup'],
  menu: ['menu_about', 'menu_hours', 'menu_map_url', 'menu_instagram'],
} as const satisfies Record<string, readonly string[]>;
export type SectionId = keyof typeof sections;

const specOf = new Map(settingsSchema.map((spec) => [spec.key, spec]));

/** A setting's value, or its default when it is missing. */
export function valueOf(settings: Settings, key: string): string {
  return settings[key] ?? specOf.get(key)?.fallback ?? '';
}

type Translate = (text: string, values?: Readonly<Record<string, string | number>>) => string;

/** How the change list shows a value: its format, its label, the text itself, or "(empty)". */
export function shownValue(spec: SettingSpec, value: string, t: Translate): string {
  if (spec.format) {
    const { text, n } = spec.format(value);
    return n === undefined ? t(text) : t(text, { n });
  }
  const label = spec.values?.[value];
  if (label) return t(label);
  return value.trim() ? value : t('(empty)');
}

export interface Change {
  key: string;
  label: string;
  from: string;
  to: string;
}

/** Every schema setting whose form value differs from the saved one, in schema order. */
export function changeList(saved: Settings, form: Settings, t: Translate): Change[] {
  const changes: Change[] = [];
  for (const spec of settingsSchema) {
    const from = valueOf(saved, spec.key);
    const to = valueOf(form, spec.key);
    if (from === to) continue;
    changes.push({ key: spec.key, label: t(spec.label), from: shownValue(spec, from, t), to: shownValue(spec, to, t) });
  }
  return changes;
}

/**
 * What a save sends: only the changed keys (of the card, when given). Settings
 * the program keeps itself (the last backup, the published menu's state) are
 * never among them, so a save can't roll them back to what the form read.
 */
export function changedValues(changes: readonly Change[], form: Settings, keys?: readonly string[]): Record<string, string> {
  const sent: Record<string, string> = {};
  for (const { key } of changes) if (!keys || keys.includes(key)) sent[key] = valueOf(form, key);
  return sent;
}

/** After the settings were read again: the new values with the edits still pending laid over them. */
export function rebaseForm(fresh: Settings, form: Settings, pending: readonly Change[]): Settings {
  const next: Record<string, string> = { ...fresh };
  for (const { key } of pending) next[key] = valueOf(form, key);
  return next;
}
