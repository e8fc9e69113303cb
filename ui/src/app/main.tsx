import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../styles/fonts';
import '../styles/index.css';
import { AppRoot } from './AppRoot';
import { addStartRepairs } from './startRepairs';
import { dbService } from '../shell/dbService';

addStartRepairs(dbService);

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
