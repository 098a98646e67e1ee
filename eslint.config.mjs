// Lints the page's modules: every name they use is imported or the browser's, and none lies unused.
import globals from 'globals';

export default [
  {
    files: ['web/**/*.js'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module', globals: globals.browser },
    rules: { 'no-undef': 'error', 'no-unused-vars': 'error', 'no-import-assign': 'error' },
  },
];
