import { useState } from 'react';
import { UpdateProvider } from '../features/update/UpdateProvider';
import { SetupWizard } from '../features/wizard/SetupWizard';
import { EventHubProvider } from '../shared/eventHub';
import { LanguageProvider, useLanguage } from '../shared/i18n/language';
import { GuardContext, guardHolder } from '../shared/navigation';
import { UnprintedProvider } from '../shared/print/UnprintedProvider';
import { SettingsProvider, useSettings } from '../shared/settings';
import { switchOn } from '../shared/switches';
import { ToastProvider } from '../shared/ui/toast';
import { CloseGuard } from './CloseGuard';
import { ErrorBoundary } from './ErrorBoundary';
import { KotPrintListener } from './KotPrintListener';
import { OnlineServiceProvider } from './OnlineServiceProvider';
import { SessionProvider } from './SessionProvider';
import { AppShell } from './shell/AppShell';

/**
 * Blank until the settings are in; then the online service's cycle starts, and
 * a new installation shows the set-up wizard and nothing else; otherwise the
 * PIN screen shows until someone logs in,
 * then the event hub, the update flow and the shell.
 */
function PageContent() {
  const { loaded, settings } = useSettings();
  const { lang } = useLanguage();
  if (!loaded) return <div className="blank" />;
  if (!switchOn(settings, 'setup_done')) {
    return (
      <OnlineServiceProvider>
        {/* A new language starts the wizard again from the settings and its saved draft. */}
        <SetupWizard key={lang} firstRun />
      </OnlineServiceProvider>
    );
  }
  return (
    <OnlineServiceProvider>
      <SessionProvider>
        <EventHubProvider>
          <UpdateProvider>
            {/* A new language rebuilds the shell: it starts again on its first screen. */}
            <AppShell key={lang} />
          </UpdateProvider>
        </EventHubProvider>
      </SessionProvider>
    </OnlineServiceProvider>
  );
}

export function App() {
  const [guards] = useState(guardHolder);
  return (
    <ErrorBoundary>
      <ToastProvider>
        <SettingsProvider>
          <LanguageProvider>
            <UnprintedProvider>
              <GuardContext.Provider value={guards}>
                <PageContent />
                <KotPrintListener />
                <CloseGuard />
              </GuardContext.Provider>
            </UnprintedProvider>
          </LanguageProvider>
        </SettingsProvider>
      </ToastProvider>
    </ErrorBoundary>
  );
}
