// Linked with one layer and the layers it stands on, nothing above: the link fails if the layer calls up.
int main() { return 0; }
