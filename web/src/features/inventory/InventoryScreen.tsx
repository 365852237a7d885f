import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { listOf } from '../../shared/newest';
import type { StockItem, VendorDue } from '../../shared/records';
import { PageTitle, TabBar, tabPanelProps } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import { isLow } from './inventory';
import { PurchasesTab } from './PurchasesTab';
import { RecipesTab } from './RecipesTab';
import { StockTab } from './StockTab';
import { VendorsTab } from './VendorsTab';
import './inventory.css';

type TabId = 'stock' | 'recipes' | 'purchases' | 'vendors';

/** What the kitchen keeps: the stock, the recipes that use it, and what is bought and owed for it. */
export function InventoryScreen() {
  const t = useT();
  const [tab, setTab] = useState<TabId>('stock');
  const loaded = useLoad('inventory', async () => {
    const [stock, vendors] = await Promise.all([api.listStock(), api.vendorDues()]);
    return { stock: listOf<StockItem>(stock), vendors: listOf<VendorDue>(vendors) };
  });
  const load = loaded.reload;
  const stock = loaded.data?.stock ?? null;
  const vendors = loaded.data?.vendors ?? [];

  const items = stock ?? [];
  const low = items.filter(isLow).length;

  return (
    <div className="inventory">
      <PageTitle title={t('Inventory')} />
      <TabBar<TabId>
        tabs={[
          { id: 'stock', label: t('Stock'), count: low > 0 ? low : undefined },
          { id: 'recipes', label: t('Recipes') },
          { id: 'purchases', label: t('Purchases') },
          { id: 'vendors', label: t('Vendors') },
        ]}
        active={tab}
        onChange={setTab}
        panelId="inventory-panel"
      />
      <div className="inventory-body" {...tabPanelProps('inventory-panel', tab)}>
        <Loaded load={loaded}>{() => null}</Loaded>
        {tab === 'stock' ? <StockTab items={items} loaded={stock !== null} onChange={load} /> : null}
        {tab === 'recipes' ? <RecipesTab stock={items} /> : null}
        {tab === 'purchases' ? <PurchasesTab stock={items} vendors={vendors} onChange={load} /> : null}
        {tab === 'vendors' ? <VendorsTab vendors={vendors} onChange={load} /> : null}
      </div>
    </div>
  );
}
