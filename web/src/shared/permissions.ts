import type { Role } from './records';
// Who may see which screens and settings areas and do which actions. The
// program stores a user's role and the differences from the role's defaults
// (the permission text); everything else is worked out here.

export type Level = 'allow' | 'deny' | 'approval';
export type RoleDefaults = Readonly<Partial<Record<Exclude<Role, 'owner'>, Level>>>;

export interface PermissionKey {
  key: string;
  group: 'Screens' | 'Settings access' | 'Billing' | 'Management';
  label: string;
  approvable: boolean;
  defaults: RoleDefaults;
  hint?: string;
}

const A: Level = 'allow';
const P: Level = 'approval';
const screens = (manager: Level, cashier: Level, captain: Level): RoleDefaults => ({ manager, cashier, captain });

/** Every key, in the order of the editor and of the stored text. A role without a default has `deny`. */
export const permissionKeys: readonly PermissionKey[] = [
  { key: 'page.floor', group: 'Screens', label: 'Tables & billing', approvable: false, defaults: screens(A, A, A) },
  { key: 'page.orders', group: 'Screens', label: 'Orders (bill history)', approvable: false, defaults: { manager: A, cashier: A } },
  { key: 'page.kitchen', group: 'Screens', label: 'Kitchen display', approvable: false, defaults: screens(A, A, A) },
  { key: 'page.reservations', group: 'Screens', label: 'Reservations', approvable: false, defaults: screens(A, A, A) },
  { key: 'page.customers', group: 'Screens', label: 'Customers & dues', approvable: false, defaults: { manager: A, cashier: A } },
  { key: 'page.expenses', group: 'Screens', label: 'Expenses', approvable: false, defaults: { manager: A, cashier: A } },
  { key: 'page.dayclose', group: 'Screens', label: 'Day close & pay in / out', approvable: false, defaults: { manager: A, cashier: A } },
  { key: 'page.reports', group: 'Screens', label: 'Reports', approvable: false, defaults: { manager: A } },
  { key: 'page.menu', group: 'Screens', label: 'Menu', approvable: false, defaults: { manager: A } },
  { key: 'page.inventory', group: 'Screens', label: 'Inventory', approvable: false, defaults: { manager: A } },
  { key: 'page.tables', group: 'Screens', label: 'Table setup', approvable: false, defaults: { manager: A } },
  { key: 'page.staff', group: 'Screens', label: 'Staff & attendance', approvable: false, defaults: { manager: A } },
  {
    key: 'settings.restaurant',
    group: 'Settings access',
    label: 'Restaurant details on the bill',
    approvable: false,
    defaults: {},
    hint: 'Name, address, phone, GSTIN, FSSAI, bill numbers and footer',
  },
  { key: 'settings.billing', group: 'Settings access', label: 'Charges, UPI, loyalty, reviews & WhatsApp', approvable: false, defaults: {} },
  { key: 'settings.offers', group: 'Settings access', label: 'Coupons & happy hours', approvable: false, defaults: {} },
  { key: 'settings.addons', group: 'Settings access', label: 'Add-ons', approvable: false, defaults: {} },
  { key: 'settings.printers', group: 'Settings access', label: 'Printers & kitchen stations', approvable: false, defaults: {} },
  { key: 'settings.devices', group: 'Settings access', label: 'Waiter app & kitchen display', approvable: false, defaults: {} },
  { key: 'settings.backup', group: 'Settings access', label: 'Backup', approvable: false, defaults: {} },
  {
    key: 'settings.security',
    group: 'Settings access',
    label: 'Security',
    approvable: false,
    defaults: {},
    hint: 'Manager approval, auto-lock, expense and pay in / out lists',
  },
  {
    key: 'settings.features',
    group: 'Settings access',
    label: 'Features & updates',
    approvable: false,
    defaults: {},
    hint: 'Turn KOT, captains, GST and crash reports on or off; update Lumvaro',
  },
  { key: 'settle', group: 'Billing', label: 'Settle bills (take payment)', approvable: false, defaults: { manager: A, cashier: A } },
  { key: 'split', group: 'Billing', label: 'Split bill', approvable: false, defaults: { manager: A, cashier: A } },
  { key: 'merge', group: 'Billing', label: 'Merge tables / bills', approvable: false, defaults: { manager: A, cashier: A } },
  { key: 'discount', group: 'Billing', label: 'Give discount', approvable: true, defaults: { manager: A, cashier: P } },
  { key: 'nc', group: 'Billing', label: 'Complimentary (NC) bill', approvable: true, defaults: { manager: A, cashier: P } },
  { key: 'credit', group: 'Billing', label: 'Credit (pay later) bill', approvable: true, defaults: { manager: A, cashier: P } },
  { key: 'cancel', group: 'Billing', label: 'Cancel order', approvable: true, defaults: { manager: A, cashier: P } },
  {
    key: 'void_item',
    group: 'Billing',
    label: 'Remove item already sent to kitchen',
    approvable: true,
    defaults: { manager: A, cashier: P, captain: P },
  },
  { key: 'reprint', group: 'Billing', label: 'Reprint bill', approvable: true, defaults: { manager: A, cashier: P } },
  { key: 'open_drawer', group: 'Billing', label: 'Open cash drawer (no sale)', approvable: true, defaults: { manager: A, cashier: P } },
  { key: 'refund_due', group: 'Billing', label: 'Edit customer dues', approvable: true, defaults: { manager: A, cashier: P } },
  {
    key: 'approve',
    group: 'Management',
    label: 'Approve others with their PIN',
    approvable: false,
    defaults: { manager: A },
    hint: 'Their PIN works in the manager approval box',
  },
  { key: 'view_sales', group: 'Management', label: "See today's sales in the header", approvable: false, defaults: { manager: A } },
  { key: 'special', group: 'Management', label: "Mark Today's Special", approvable: false, defaults: { manager: A } },
  { key: 'delete_entries', group: 'Management', label: 'Delete expenses and pay in / out entries', approvable: false, defaults: { manager: A } },
];

export const permissionGroups = ['Screens', 'Settings access', 'Billing', 'Management'] as const;

export const levelLabels: Readonly<Record<Level, string>> = {
  allow: 'Allowed',
  deny: 'Not allowed',
  approval: 'Needs manager PIN',
};

export const roleLabels: Readonly<Record<Role, string>> = {
  owner: 'Owner',
  manager: 'Manager',
  cashier: 'Cashier',
  captain: 'Captain',
};

/** The line the approval box shows for each action that can be approved. */
export const approvalLabels: Readonly<Record<string, string>> = {
  discount: 'Give discount',
  cancel: 'Cancel order',
  nc: 'Complimentary (NC) bill',
  reprint: 'Reprint bill',
  void_item: 'Remove item already sent to kitchen',
  credit: 'Credit (pay later) bill',
  refund_due: 'Edit dues',
  open_drawer: 'Open cash drawer (no sale)',
  // Not a permission: the header's alerts ask the approval box for it whoever is signed in.
  pin_let_in: 'Let phones in after wrong PINs',
};

export const settingsKeys: readonly string[] = permissionKeys.filter((k) => k.key.startsWith('settings.')).map((k) => k.key);

export type Permissions = Readonly<Record<string, Level>>;

export function roleDefaults(role: Role): Permissions {
  const levels: Record<string, Level> = {};
  for (const entry of permissionKeys) levels[entry.key] = role === 'owner' ? 'allow' : (entry.defaults[role] ?? 'deny');
  if (role === 'owner') levels['page.settings'] = 'allow';
  return levels;
}

function storedObject(text: string): Record<string, unknown> {
  if (!text) return {};
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** A user's levels: the role's defaults with the stored differences laid over them. */
export function effectivePermissions(user: { role: Role; permissions: string }): Permissions {
  const levels: Record<string, Level> = { ...roleDefaults(user.role) };
  if (user.role === 'owner') return levels;
  const stored = storedObject(user.permissions);
  // Older records granted all of Settings with one key.
  if (stored['page.settings'] === 'allow') for (const key of settingsKeys) levels[key] = 'allow';
  for (const entry of permissionKeys) {
    const value = stored[entry.key];
    if (value === 'allow' || value === 'deny' || (value === 'approval' && entry.approvable)) levels[entry.key] = value;
  }
  return levels;
}

/** The permission text stored for a user: only the levels that differ from the role's defaults. */
export function differenceText(role: Role, levels: Readonly<Record<string, Level | undefined>>): string {
  if (role === 'owner') return '';
  const defaults = roleDefaults(role);
  const diff: Record<string, Level> = {};
  for (const entry of permissionKeys) {
    const level = levels[entry.key];
    if (level !== undefined && level !== defaults[entry.key]) diff[entry.key] = level;
  }
  return Object.keys(diff).length === 0 ? '' : JSON.stringify(diff);
}

export function levelOf(permissions: Permissions, key: string): Level {
  return permissions[key] ?? 'deny';
}

export function canDoWith(permissions: Permissions, key: string): boolean {
  return levelOf(permissions, key) !== 'deny';
}

export function canSeeWith(permissions: Permissions, page: string): boolean {
  if (page === 'settings') return settingsKeys.some((key) => permissions[key] === 'allow');
  return levelOf(permissions, `page.${page}`) !== 'deny';
}

export interface SettingsPreset {
  id: 'none' | 'daily' | 'away' | 'all';
  label: string;
  hint: string;
  keys: readonly string[];
}

const daily = ['settings.printers', 'settings.backup', 'settings.addons', 'settings.offers', 'settings.devices'];

export const settingsPresets: readonly SettingsPreset[] = [
  { id: 'none', label: 'No settings', hint: "Can't open Settings", keys: [] },
  {
    id: 'daily',
    label: 'Day-to-day running',
    hint: 'Fix printers, take backups, add-ons, coupons and the waiter app. Bill details, security and features stay with the owner.',
    keys: daily,
  },
  {
    id: 'away',
    label: 'Owner away (runs the restaurant)',
    hint: 'Everything above plus charges, UPI, loyalty and restaurant details. Security and features stay with the owner.',
    keys: [...daily, 'settings.billing', 'settings.restaurant'],
  },
  { id: 'all', label: 'All settings', hint: 'Every settings area, security and features included.', keys: settingsKeys },
];

/** The levels after a preset: its keys allowed, the other settings keys denied. */
export function applyPreset(levels: Readonly<Record<string, Level>>, preset: SettingsPreset): Record<string, Level> {
  const next: Record<string, Level> = { ...levels };
  for (const key of settingsKeys) next[key] = preset.keys.includes(key) ? 'allow' : 'deny';
  return next;
}

/** The preset the levels match, or null for "Custom". */
export function currentPreset(levels: Readonly<Record<string, Level | undefined>>): SettingsPreset | null {
  return (
    settingsPresets.find((preset) => settingsKeys.every((key) => (levels[key] === 'allow') === preset.keys.includes(key))) ??
    null
  );
}
