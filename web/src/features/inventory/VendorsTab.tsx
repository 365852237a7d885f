import { Plus } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { listOf } from '../../shared/newest';
import type { VendorDue } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { Button, ListTable } from '../../shared/ui/controls';
import { vendorDraft } from './inventory';
import { VendorDialog, type VendorDraft } from './VendorDialog';

/** Who the kitchen buys from, and what is still owed to each. */
export function VendorsTab({ vendors, onChange }: { vendors: VendorDue[]; onChange: () => Promise<void> }) {
  const t = useT();
  const run = useAction();
  const [open, setOpen] = useState<VendorDraft | null>(null);

  // The dues list leaves out the GSTIN and address, so a stored vendor is read whole before it is edited.
  const edit = async (row: VendorDue) => {
    const stored = await run(() => api.crudList('vendors'));
    if (stored) setOpen(vendorDraft(row, listOf(stored)));
  };

  return (
    <>
      <div className="inventory-tools">
        <Button variant="primary" data-new="" title="Alt+N" aria-keyshortcuts="Alt+N" onClick={() => setOpen(vendorDraft(undefined, []))}>
          <Plus size={16} aria-hidden />
          {t('Add vendor')}
        </Button>
      </div>
      <div className="inventory-scroll">
        <ListTable
          head={[t('Vendor'), t('Mobile'), { label: t('Bills'), right: true }, { label: t('Purchased'), right: true }, { label: t('Due'), right: true }]}
          empty={t('No vendors yet')}
          onRow={(row) => {
            const vendor = vendors.find((v) => v.id === row.key);
            // edit reads through useAction, which shows a failure and never rejects.
            if (vendor) void edit(vendor);
          }}
          rows={vendors.map((vendor) => ({
            key: vendor.id,
            cells: [
              <strong>{vendor.name}</strong>,
              vendor.phone || '—',
              vendor.bills,
              formatMoney(vendor.total),
              vendor.due > 0 ? <span className="amount-owed">{formatMoney(vendor.due)}</span> : '—',
            ],
          }))}
        />
      </div>
      {open ? <VendorDialog draft={open} onDone={onChange} onClose={() => setOpen(null)} /> : null}
    </>
  );
}
