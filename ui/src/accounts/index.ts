// What other features use of accounts: the reading of the shop-kinds setting.
export { parseBusinessType } from './businessSegments';
