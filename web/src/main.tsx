import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { installErrorCapture } from './shared/reporting';
import './fonts.css';
import './styles.css';

installErrorCapture();

// The web view's own menu (reload, inspect) has no place at a till; text
// fields keep theirs for copy and paste.
window.addEventListener('contextmenu', (event) => {
  const target = event.target as Element | null;
  if (!target?.closest?.('input, textarea')) event.preventDefault();
});

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
