namespace panel_test {}
