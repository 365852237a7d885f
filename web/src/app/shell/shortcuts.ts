// The shortcut list shown to users. Group titles and descriptions are
// translated; the key texts are not.
export interface ShortcutGroup {
  title: string;
  rows: ReadonlyArray<readonly [keys: string, description: string]>;
}

export const shortcutGroups: readonly ShortcutGroup[] = [
  {
    title: 'Anywhere',
    rows: [
      ['Ctrl + K', 'Search bills, tables, customers, items'],
      ['Ctrl + 1 … 9', 'Go to Tables, Orders, Kitchen, Customers, Reports, Day Close, Expenses, Reservations, Menu'],
      ['Alt + P', 'New pick up order'],
      ['Alt + D', 'New delivery order'],
      ['Ctrl + L', 'Lock screen / switch user'],
      ['?  or  Ctrl + /', 'Show this list'],
    ],
  },
  {
    title: 'Tables screen',
    rows: [
      ['12 ↵', 'Type a table number and press Enter to open it'],
      ['← ↑ → ↓', 'Move between tables'],
      ['Enter', 'Open the selected table'],
    ],
  },
  {
    title: 'Billing',
    rows: [
      ['Type', 'Search items by name or short code (the search box is always ready)'],
      ['← ↑ → ↓  ↵', 'Move through the item tiles and add the red one'],
      ['3*pan', 'Add 3 of an item at once'],
      ['PgUp / PgDn', 'Previous / next category'],
      ['Alt + ↑ ↓', 'Select an item in the cart'],
      ['+  /  −', 'Increase / decrease the selected item'],
      ['Delete', 'Remove the selected item'],
      ['F1', 'KOT'],
      ['F2', 'KOT + Print'],
      ['F3', 'Print bill'],
      ['F4', 'Save & settle'],
      ['F5  /  Ctrl + S', 'Save / hold'],
      ['F6', 'Customer details'],
      ['F7', 'Discount'],
      ['F8', 'Note for the selected item'],
      ['F9', 'Charges & tip'],
      ['F10', 'Switch table'],
      ['Alt + 1 … 6', 'Pay by Cash, Card, UPI, Part, Credit, NC'],
      ['Esc', 'Clear search / highlight, then back to tables (cart is saved)'],
    ],
  },
  {
    title: 'Lists (Orders, Customers, Menu…)',
    rows: [
      ['/', 'Jump to the search box'],
      ['↓  then  ↑ ↓', 'Move through the rows'],
      ['Enter', 'Open the selected row'],
      ['Alt + N', 'Add new (item, customer, expense…)'],
    ],
  },
  {
    title: 'Popups',
    rows: [
      ['Enter', 'Confirm (the red button)'],
      ['Tab / Shift + Tab', 'Next / previous field'],
      ['1 … 9', 'Pick a size, or tick add-ons'],
      ['↑ ↓', 'Move between buttons in a list'],
      ['12 ↵', 'Switch / move table: type its number'],
      ['Esc', 'Close'],
    ],
  },
];

export const isApple = () => /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);

/** On an Apple keyboard the modifier keys are shown by their signs. */
export function keyText(keys: string, apple: boolean): string {
  return apple ? keys.replace(/\bCtrl\b/g, '⌘').replace(/\bAlt\b/g, '⌥') : keys;
}
